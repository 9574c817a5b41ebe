# The page's own suites, run by CTest beside the C++ ones. The build has
# installed the page's npm packages (cmake/Shell.cmake) before they run.

# Plain output, and no npm log files in the user's home.
set(TIDEX_UI_TEST_ENV "NO_COLOR=1;FORCE_COLOR=0;CI=1;npm_config_logs_max=0;npm_config_update_notifier=false")

# Vitest: logic, stores, flows and components in jsdom.
add_test(NAME ui-unit COMMAND ${TIDEX_NPM} test WORKING_DIRECTORY ${TIDEX_UI_DIR})
# Type and template check of every source (warnings count as failures).
add_test(NAME ui-check COMMAND ${TIDEX_NPM} run check WORKING_DIRECTORY ${TIDEX_UI_DIR})
# ESLint over the page's sources, tests and build files (warnings count as failures).
add_test(NAME ui-lint COMMAND ${TIDEX_NPM} run lint WORKING_DIRECTORY ${TIDEX_UI_DIR})
# Every file of the page is formatted as Prettier writes it (npm run format fixes it).
add_test(NAME ui-format COMMAND ${TIDEX_NPM} run format:check WORKING_DIRECTORY ${TIDEX_UI_DIR})
# Journeys through the built page in Debian's chromium with a fake backend.
add_test(NAME ui-browser COMMAND ${TIDEX_NPM} run test:browser WORKING_DIRECTORY ${TIDEX_UI_DIR})

set_tests_properties(ui-unit ui-check ui-lint ui-format ui-browser PROPERTIES ENVIRONMENT "${TIDEX_UI_TEST_ENV}" TIMEOUT 300)
# The fast tier (make check): everything but the browser journeys.
set_tests_properties(ui-unit ui-check ui-lint ui-format PROPERTIES LABELS check)
