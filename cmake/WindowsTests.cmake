# The Windows suite: tests of the Windows layer, run under wine by CTest.
#
# Every wine process of the suite shares one temporary prefix and HOME in
# the build folder, made by the fixture test wine-start (wineboot once, then
# a persistent wineserver so that a test starts in tenths of a second) and
# removed by wine-stop. Nothing of the real home is reached: HOME and the XDG
# folders point into the temporary one.
include(GoogleTest)

set(TIDEX_WINE_ROOT ${CMAKE_BINARY_DIR}/wine)
set(TIDEX_WINE_ENV
  "WINEPREFIX=${TIDEX_WINE_ROOT}/prefix"
  "HOME=${TIDEX_WINE_ROOT}/home"
  "XDG_CONFIG_HOME=${TIDEX_WINE_ROOT}/home/.config"
  "XDG_DATA_HOME=${TIDEX_WINE_ROOT}/home/.local/share"
  "XDG_CACHE_HOME=${TIDEX_WINE_ROOT}/home/.cache"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml="
  "LANG=C.UTF-8"
  "LC_ALL=C.UTF-8"
  "TZ=Asia/Tokyo")
# No window of wine's may open on a display the machine happens to have.
set(TIDEX_WINE_ENV_CHANGES "DISPLAY=unset:" "WAYLAND_DISPLAY=unset:")

add_test(NAME wine-start COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/wine_prefix.sh start)
add_test(NAME wine-stop COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/wine_prefix.sh stop)
set_tests_properties(wine-start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine-stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
set_tests_properties(wine-start wine-stop PROPERTIES
  ENVIRONMENT "${TIDEX_WINE_ENV}" ENVIRONMENT_MODIFICATION "${TIDEX_WINE_ENV_CHANGES}")

# tidex_wine_tests(TEST...): runs the tests under wine in the suite's prefix;
# a case that GoogleTest skips counts as skipped.
function(tidex_wine_tests)
  set_tests_properties(${ARGN} PROPERTIES
    FIXTURES_REQUIRED wine
    ENVIRONMENT "${TIDEX_WINE_ENV}"
    ENVIRONMENT_MODIFICATION "${TIDEX_WINE_ENV_CHANGES}"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
    TIMEOUT 60)
endfunction()

# Stand-ins started by the tests: a powershell.exe that prints what it is
# told and records how it was started, and a program built with tidex-cli's
# manifest that reports its code page and arguments.
add_executable(tidex-fake-powershell tests/windows/fake_powershell.cpp)
set_target_properties(tidex-fake-powershell PROPERTIES OUTPUT_NAME powershell
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fake-powershell)
target_link_libraries(tidex-fake-powershell PRIVATE tidex_platform_windows tidex_warnings)

add_executable(tidex-code-page-probe tests/windows/code_page_probe.cpp ${TIDEX_CLI_RESOURCES})
set_target_properties(tidex-code-page-probe PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(tidex-code-page-probe PRIVATE tidex_windows_api tidex_warnings)

# Holds a file open for writing, or runs a program in a console and sends it
# the console's Ctrl+C or Ctrl+Break: what the end-to-end cases cannot do
# from a Unix shell.
add_executable(tidex-test-console tests/windows/console_helper.cpp)
set_target_properties(tidex-test-console PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_options(tidex-test-console PRIVATE -municode)
target_link_libraries(tidex-test-console PRIVATE tidex_platform_windows tidex_warnings)

set(tidex_windows_test_sources
  tests/windows/code_page_test.cpp
  tests/windows/desktop_test.cpp
  tests/windows/errors_test.cpp
  tests/windows/files_test.cpp
  tests/windows/login_item_test.cpp
  tests/windows/paths_test.cpp
  tests/windows/process_test.cpp
  tests/windows/text_test.cpp
  tests/windows/terminal_test.cpp
  tests/windows/time_test.cpp
  tests/windows/watch_test.cpp
)
# tidex-cli's console check is tested with the layer: it is Windows code
# with no other part of the program in it.
add_executable(tidex_windows_tests ${tidex_windows_test_sources}
               tests/windows/windows_test_support.cpp src/cli/terminal_windows.cpp)
set_target_properties(tidex_windows_tests PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(tidex_windows_tests PRIVATE tidex_platform_windows GTest::gtest
                      GTest::gtest_main tidex_warnings)
add_dependencies(tidex_windows_tests tidex-fake-powershell tidex-code-page-probe)

# One CTest entry per case, found in the sources (the executable cannot be
# run at build time without a prefix).
gtest_add_tests(TARGET tidex_windows_tests SOURCES ${tidex_windows_test_sources}
                TEST_LIST tidex_windows_cases)
tidex_wine_tests(${tidex_windows_cases})

# The Desktop cases change the prefix's shell-folder registry value, which
# every process of the prefix shares: one at a time.
foreach(case IN LISTS tidex_windows_cases)
  if(case MATCHES "^KnownDesktop\\.")
    set_tests_properties(${case} PROPERTIES RESOURCE_LOCK wine-shell-folders)
  endif()
endforeach()

# Local time again under zones with clock changes; the cases pick their
# expectations by TZ.
foreach(zone America/New_York America/Santiago)
  string(REPLACE "/" "-" name "LocalTime-${zone}")
  add_test(NAME ${name} COMMAND tidex_windows_tests --gtest_filter=LocalTime.*)
  tidex_wine_tests(${name})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "TZ=${zone}")
endforeach()

if(TIDEX_WINDOWS_CORE)
# tidex-cli.exe watch on a Desktop named through the prefix's registry value
# (so one at a time with the other cases that set it), with files held open
# by a Windows process of the helper's.
add_test(NAME cli-watch COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/cli_watch_test.sh
                                $<TARGET_FILE:tidex-cli> $<TARGET_FILE:tidex-test-console>)
# A long command stopped by Ctrl+C, and its progress line on a console only.
add_test(NAME cli-stop COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/cli_stop_test.sh
                               $<TARGET_FILE:tidex-cli>)
tidex_wine_tests(cli-watch cli-stop)
set_tests_properties(cli-watch cli-stop PROPERTIES RESOURCE_LOCK wine-shell-folders TIMEOUT 300)
endif()
