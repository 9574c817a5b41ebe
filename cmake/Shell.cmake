# The Qt program: window, web view, embedded page, transport, tray, logging.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Quick Test WebEngineCore
             WebEngineWidgets WebChannel)
find_package(spdlog REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(PkgConfig REQUIRED)

# --- The page ------------------------------------------------------------------
# npm ci when package.json or the lock file is newer than the installed tree
# (npm writes node_modules/.package-lock.json at each install), then vite
# build into ui/dist when a source of the page, a build file of it or its
# installed packages changed. Nothing runs when nothing changed.
find_program(TIDEX_NPM npm REQUIRED)
set(TIDEX_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(TIDEX_PAGE_PACKAGES ${TIDEX_UI_DIR}/node_modules/.package-lock.json)
add_custom_command(
  OUTPUT ${TIDEX_PAGE_PACKAGES}
  COMMAND ${TIDEX_NPM} ci --no-audit --no-fund
  DEPENDS ${TIDEX_UI_DIR}/package.json ${TIDEX_UI_DIR}/package-lock.json
  WORKING_DIRECTORY ${TIDEX_UI_DIR}
  COMMENT "Installing the page's npm packages (npm ci)"
  VERBATIM)
file(GLOB_RECURSE tidex_page_sources CONFIGURE_DEPENDS ${TIDEX_UI_DIR}/src/*
     ${TIDEX_UI_DIR}/public/*)
file(GLOB tidex_page_build_files CONFIGURE_DEPENDS ${TIDEX_UI_DIR}/*.html ${TIDEX_UI_DIR}/*.js
     ${TIDEX_UI_DIR}/*.ts ${TIDEX_UI_DIR}/*.json)
set(TIDEX_PAGE_BUILT ${CMAKE_BINARY_DIR}/generated/page.stamp)
add_custom_command(
  OUTPUT ${TIDEX_PAGE_BUILT}
  COMMAND ${TIDEX_NPM} run build
  COMMAND ${CMAKE_COMMAND} -E touch ${TIDEX_PAGE_BUILT}
  DEPENDS ${tidex_page_sources} ${tidex_page_build_files} ${TIDEX_PAGE_PACKAGES}
  WORKING_DIRECTORY ${TIDEX_UI_DIR}
  COMMENT "Building the page (vite build)"
  VERBATIM)

# --- Embedded page -----------------------------------------------------------
# A host tool writes every file of a folder into a generated source, each HTML
# file with its content security policy.
add_executable(tidex-embed-assets tools/embed_assets.cpp src/shell/content_policy.cpp)
target_include_directories(tidex-embed-assets PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tidex-embed-assets PRIVATE Qt6::Core tidex_warnings)
set_target_properties(tidex-embed-assets PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                    ${CMAKE_BINARY_DIR}/tools)

# tidex_embed_assets(OUTPUT FUNCTION FOLDER [DEPENDS...]): generates OUTPUT
# defining the asset table FUNCTION (qualified name) from the files below
# FOLDER, again whenever one of DEPENDS changes.
function(tidex_embed_assets output function folder)
  add_custom_command(
    OUTPUT ${output}
    COMMAND tidex-embed-assets ${output} ${function} ${folder}
    DEPENDS tidex-embed-assets ${ARGN}
    COMMENT "Embedding ${folder}"
    VERBATIM)
endfunction()

# The page's build output, embedded once vite has written it.
set(TIDEX_PAGE_ASSETS ${CMAKE_BINARY_DIR}/generated/page_assets.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
tidex_embed_assets(${TIDEX_PAGE_ASSETS} tidex_lib::shell::embedded_assets
                   ${TIDEX_UI_DIR}/dist ${TIDEX_PAGE_BUILT})

# --- Shell library and program -----------------------------------------------
# tidex's usage line, from its manual (shell/synopsis.hpp).
tidex_write_synopsis(${CMAKE_SOURCE_DIR}/docs/tidex.1.scd tidex_lib::shell shell/synopsis.hpp)
add_library(tidex_shell STATIC
  src/shell/app.cpp
  src/shell/config.cpp
  src/shell/access.cpp
  src/shell/asset_scheme.cpp
  src/shell/assets.cpp
  src/shell/auto_organizer.cpp
  src/shell/autostart.cpp
  src/shell/color_scheme.cpp
  src/shell/command_worker.cpp
  src/shell/content_policy.cpp
  src/shell/system_scheme.hpp
  src/shell/dialogs.cpp
  src/shell/engine_environment.cpp
  src/shell/facilities.cpp
  src/shell/history_files.cpp
  src/shell/path_chooser.cpp
  src/shell/logging.cpp
  src/shell/main_window.cpp
  src/shell/page_journal.cpp
  src/shell/page_residency.cpp
  src/shell/reload_backoff.cpp
  src/shell/single_instance.cpp
  src/shell/transport.cpp
  src/shell/web_page.cpp
  src/shell/tray/tray.cpp
  # The Linux side of the shell's seams: quit_signals.hpp (listed for moc,
  # which finds a QObject's header only beside its source or listed),
  # file_manager.hpp, notifications.hpp, system_scheme.hpp, privileges.hpp, private_files.hpp.
  src/shell/linux/file_manager_dbus.cpp
  src/shell/linux/notifications_dbus.cpp
  src/shell/linux/portal_scheme.cpp
  src/shell/linux/private_files.cpp
  src/shell/linux/privileges.cpp
  src/shell/linux/quit_signals.cpp
  src/shell/quit_signals.hpp
  ${TIDEX_PAGE_ASSETS}
)
qt_add_resources(tidex_shell tidex_icons PREFIX /tidex FILES icons/32x32.png)
set_target_properties(tidex_shell PROPERTIES AUTOMOC ON)
target_link_libraries(tidex_shell
  PUBLIC tidex_core Qt6::Widgets Qt6::Quick Qt6::WebEngineWidgets Qt6::WebChannel Qt6::DBus Qt6::Network
  PRIVATE spdlog::spdlog nlohmann_json::nlohmann_json tidex_warnings)

add_executable(tidex src/main.cpp)
target_link_libraries(tidex PRIVATE tidex_shell tidex_warnings)

# The floor of the program's start-up (scripts/bench-startup.sh): a bare web
# view with the program's engine environment, linked to nothing else of it.
add_executable(tidex-startup-floor bench/startup_floor.cpp src/shell/engine_environment.cpp
               src/shell/linux/privileges.cpp)
target_include_directories(tidex-startup-floor PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tidex-startup-floor PRIVATE Qt6::Widgets Qt6::Quick Qt6::WebEngineWidgets
                      tidex_warnings)

# The floor of a preview's reply (scripts/bench-page.sh): a bare web view and
# web channel that deliver a given reply text to a bare page that parses it.
add_executable(tidex-page-floor bench/page_floor.cpp src/shell/engine_environment.cpp
               src/shell/linux/privileges.cpp)
set_target_properties(tidex-page-floor PROPERTIES AUTOMOC ON)
target_include_directories(tidex-page-floor PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tidex-page-floor PRIVATE Qt6::Widgets Qt6::Quick Qt6::WebEngineWidgets
                      Qt6::WebChannel tidex_warnings)

# --- Tests -------------------------------------------------------------------
if(NOT TIDEX_BUILD_TESTS)
  return()
endif()
# Shell tests run offscreen, each process on a temporary HOME of its own.
find_package(GTest REQUIRED)
set(TIDEX_FIXTURE_ASSETS ${CMAKE_BINARY_DIR}/generated/fixture_assets.cpp)
file(GLOB_RECURSE tidex_fixture_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/shell/fixture_dist/*)
tidex_embed_assets(${TIDEX_FIXTURE_ASSETS} tidex_test::fixture_assets
                   ${CMAKE_SOURCE_DIR}/tests/shell/fixture_dist ${tidex_fixture_files})
add_executable(tidex-shell-tests
  tests/shell/main.cpp
  tests/shell/assets_test.cpp
  tests/shell/auto_organizer_test.cpp
  tests/shell/access_test.cpp
  tests/shell/logging_test.cpp
  tests/shell/logging_links_test.cpp
  tests/core/unprivileged.cpp
  tests/shell/tray_test.cpp
  tests/shell/page_residency_test.cpp
  tests/shell/page_journal_test.cpp
  tests/shell/path_chooser_test.cpp
  tests/shell/transport_test.cpp
  tests/shell/facilities_test.cpp
  tests/shell/command_worker_test.cpp
  tests/shell/dbus_test.cpp
  tests/shell/file_manager_test.cpp
  tests/shell/engine_environment_test.cpp
  tests/shell/frontend_test.cpp
  tests/shell/page_isolation_test.cpp
  tests/shell/reload_backoff_test.cpp
  tests/shell/window_test.cpp
  tests/shell/single_instance_test.cpp
  ${TIDEX_FIXTURE_ASSETS}
)
set_target_properties(tidex-shell-tests PROPERTIES AUTOMOC ON)
target_include_directories(tidex-shell-tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/core)
target_compile_definitions(tidex-shell-tests PRIVATE
  TIDEX_FIXTURE_DIR="${CMAKE_SOURCE_DIR}/tests/shell/fixture_dist")
target_link_libraries(tidex-shell-tests PRIVATE tidex_shell tidex_memory_platform GTest::gtest
                      Qt6::DBus
                      Qt6::Test tidex_warnings)
# One CTest entry per case, each in a process (and HOME) of its own, named
# shell.Suite.Case.
include(GoogleTest)
gtest_discover_tests(tidex-shell-tests
  TEST_PREFIX shell.
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8"
  DISCOVERY_TIMEOUT 60)

# The boxes over the main window under a real window manager: the same main
# on the X display that window_manager_test.sh starts (Xvfb with openbox).
add_executable(tidex-window-manager-tests
  tests/shell/main.cpp
  tests/shell/window_manager_test.cpp)
target_compile_definitions(tidex-window-manager-tests PRIVATE TIDEX_TEST_QPA_PLATFORM="xcb")
target_link_libraries(tidex-window-manager-tests PRIVATE tidex_shell GTest::gtest tidex_warnings)
add_test(NAME shell-window-manager
         COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/window_manager_test.sh
                 $<TARGET_FILE:tidex-window-manager-tests>)
set_tests_properties(shell-window-manager PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                     ENVIRONMENT "LANG=C.UTF-8")

# The real program, driven over the DevTools protocol (tests/e2e), with the
# npm packages of tests/e2e installed as the page's are. It skips (exit 77)
# when the page has not been built.
find_program(TIDEX_NODE node REQUIRED)
set(TIDEX_E2E_DIR ${CMAKE_SOURCE_DIR}/tests/e2e)
add_custom_command(
  OUTPUT ${TIDEX_E2E_DIR}/node_modules/.package-lock.json
  COMMAND ${TIDEX_NPM} ci --no-audit --no-fund
  DEPENDS ${TIDEX_E2E_DIR}/package.json ${TIDEX_E2E_DIR}/package-lock.json
  WORKING_DIRECTORY ${TIDEX_E2E_DIR}
  COMMENT "Installing the end-to-end test's npm packages (npm ci)"
  VERBATIM)
add_custom_target(tidex-e2e-packages ALL DEPENDS ${TIDEX_E2E_DIR}/node_modules/.package-lock.json)
add_test(NAME tidex-foreign-home COMMAND ${CMAKE_SOURCE_DIR}/tests/core/foreign_home_test.sh
         $<TARGET_FILE:tidex>)
add_test(NAME e2e COMMAND ${TIDEX_NODE} ${CMAKE_SOURCE_DIR}/tests/e2e/smoke.mjs $<TARGET_FILE:tidex>)
set_tests_properties(e2e PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# A preview whose reply comes in many parts reaches the dialog whole.
add_test(NAME e2e-long-preview COMMAND ${TIDEX_NODE} ${CMAKE_SOURCE_DIR}/tests/e2e/long-preview.mjs
         $<TARGET_FILE:tidex>)
set_tests_properties(e2e-long-preview PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# The hidden window letting its page go and showing it again, under Xvfb.
add_test(NAME e2e-residency COMMAND ${TIDEX_NODE} ${CMAKE_SOURCE_DIR}/tests/e2e/residency.mjs
         $<TARGET_FILE:tidex>)
set_tests_properties(e2e-residency PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
# Organising arrivals with the switch on, undo, and the login entry.
add_test(NAME e2e-auto COMMAND ${TIDEX_NODE} ${CMAKE_SOURCE_DIR}/tests/e2e/auto.mjs $<TARGET_FILE:tidex>)
set_tests_properties(e2e-auto PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# The login entry over three starts: deleted by the user, a copy elsewhere.
add_test(NAME e2e-login COMMAND ${TIDEX_NODE} ${CMAKE_SOURCE_DIR}/tests/e2e/login.mjs $<TARGET_FILE:tidex>)
set_tests_properties(e2e-login PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
# A Desktop organised through the page: the record of its moves read back,
# searched, and gone after undo.
add_test(NAME e2e-history COMMAND ${TIDEX_NODE} ${CMAKE_SOURCE_DIR}/tests/e2e/history.mjs
         $<TARGET_FILE:tidex>)
set_tests_properties(e2e-history PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# The deletion previews: contents compared, only the checked names deleted,
# 10,000 copies compared with progress and stopped.
add_test(NAME e2e-deletions COMMAND ${TIDEX_NODE} ${CMAKE_SOURCE_DIR}/tests/e2e/deletions.mjs
         $<TARGET_FILE:tidex>)
set_tests_properties(e2e-deletions PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240 RUN_SERIAL TRUE)
