# Tests and benchmarks of the core. The same test sources build on Linux and
# for Windows (run under wine, cmake/WindowsTests.cmake); each platform adds
# the tests of its own layer.
find_package(GTest REQUIRED)
include(GoogleTest)

if(WIN32)
  set(tidex_test_support_platform tests/support/test_support_windows.cpp
      tests/windows/windows_test_support.cpp)
else()
  set(tidex_test_support_platform tests/support/test_support_linux.cpp tests/core/unprivileged.cpp)
endif()
# The test doubles and helpers live in tests/support/ (namespace tidex_test)
# and are built only with the tests; they include as "support/NAME.hpp".
# A wrapper over any platform that makes chosen calls fail or runs a test's
# hook before them: the one way the core's tests inject faults and races.
add_library(tidex_fault_platform STATIC tests/support/fault_platform.cpp)
target_include_directories(tidex_fault_platform PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tidex_fault_platform PUBLIC tidex_platform PRIVATE tidex_warnings)

add_library(tidex_test_support STATIC tests/support/test_support.cpp ${tidex_test_support_platform})
target_include_directories(tidex_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests
                           ${CMAKE_SOURCE_DIR}/tests/core)
if(WIN32)
  target_include_directories(tidex_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/windows)
endif()
target_link_libraries(tidex_test_support PUBLIC tidex_core tidex_fault_platform GTest::gtest
                      PRIVATE tidex_warnings)

set(tidex_core_test_sources
  tests/core/bridge_test.cpp
  tests/core/classify_test.cpp
  tests/core/cleanup_test.cpp
  tests/core/error_text_test.cpp
  tests/core/fault_platform_test.cpp
  tests/core/history_view_test.cpp
  tests/core/json_input_test.cpp
  tests/core/json_output_test.cpp
  tests/core/move_into_test.cpp
  tests/core/no_desktop_test.cpp
  tests/core/organize_test.cpp
  tests/core/recycle_bin_test.cpp
  tests/core/result_writers_test.cpp
  tests/core/target_names_test.cpp
  tests/core/roundtrip_test.cpp
  tests/core/selection_test.cpp
  tests/core/text_test.cpp
  tests/core/today_test.cpp
  tests/core/undo_test.cpp
  tests/core/vanished_entries_test.cpp
)
# The Linux layer's own cases: XDG folders, renames, local time, the trash;
# and the in-memory platform, which gives the errno values of Linux calls.
if(NOT WIN32)
  list(APPEND tidex_core_test_sources tests/core/auto_organize_test.cpp
       tests/core/memory_platform_test.cpp tests/core/foreign_folders_test.cpp
       tests/core/organize_order_test.cpp tests/core/platform_test.cpp
       tests/core/stopped_run_test.cpp tests/core/target_refusal_test.cpp tests/core/trash_test.cpp
       tests/core/watch_linux_test.cpp tests/core/login_item_linux_test.cpp
       tests/core/deletion_preview_test.cpp)
endif()

add_executable(tidex_core_tests ${tidex_core_test_sources})
set_target_properties(tidex_core_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(tidex_core_tests PRIVATE tidex_test_support GTest::gtest_main
                      nlohmann_json::nlohmann_json tidex_warnings)

if(WIN32)
  # One CTest entry per case, found in the sources; under wine in the
  # suite's prefix. The recycle-bin cases start the suite's fake PowerShell.
  add_dependencies(tidex_core_tests tidex-fake-powershell)
  gtest_add_tests(TARGET tidex_core_tests SOURCES ${tidex_core_test_sources}
                  TEST_LIST tidex_core_cases)
  tidex_wine_tests(${tidex_core_cases})
  # The round trip makes hundreds of Desktops, each file call a trip through
  # wine's server: it takes most of the minute the other cases get when the
  # machine is busy.
  set_tests_properties(RoundTrip.RandomDesktopsComeBackAfterUndo PROPERTIES TIMEOUT 300)
  # Whatever starts "powershell" finds the fake first (it prints nothing
  # unless told), never a real one that would empty a recycle bin.
  string(REPLACE "/" "\\" fake_powershell_folder "Z:${CMAKE_BINARY_DIR}/tests/fake-powershell")
  set_property(TEST ${tidex_core_cases} APPEND PROPERTY ENVIRONMENT
               "WINEPATH=${fake_powershell_folder}")

  # tidex-cli.exe as a script drives it, and one end-to-end case per
  # command; each names its Desktop through the prefix's registry value,
  # which the whole prefix shares: one at a time.
  add_test(NAME cli COMMAND ${CMAKE_SOURCE_DIR}/tests/core/cli_test.sh --wine
                            $<TARGET_FILE:tidex-cli>)
  set(tidex_cli_cases cli)
  foreach(command IN LISTS TIDEX_CONTRACT_COMMANDS)
    add_test(NAME cli-${command}
             COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/cli_commands_test.sh
                     $<TARGET_FILE:tidex-cli> ${CMAKE_BINARY_DIR}/tests/fake-powershell ${command})
    list(APPEND tidex_cli_cases cli-${command})
  endforeach()
  tidex_wine_tests(${tidex_cli_cases})
  set_tests_properties(${tidex_cli_cases} PROPERTIES RESOURCE_LOCK wine-shell-folders)
  return()
endif()

# A file system, clock and trash in memory behind the platform interface.
add_library(tidex_memory_platform STATIC tests/support/memory_platform.cpp)
target_include_directories(tidex_memory_platform PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tidex_memory_platform PUBLIC tidex_platform PRIVATE tidex_warnings)
target_link_libraries(tidex_core_tests PRIVATE tidex_memory_platform)

# Empties one trash folder; the trash tests run it as an unprivileged user.
add_executable(tidex-test-empty-trash tests/core/empty_trash_helper.cpp)
set_target_properties(tidex-test-empty-trash PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(tidex-test-empty-trash PRIVATE tidex_core tidex_warnings)
add_dependencies(tidex_core_tests tidex-test-empty-trash)
target_compile_definitions(tidex_core_tests PRIVATE
                           TIDEX_EMPTY_TRASH_HELPER="$<TARGET_FILE:tidex-test-empty-trash>")

gtest_discover_tests(tidex_core_tests
  PROPERTIES LABELS check ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8"
  DISCOVERY_TIMEOUT 60)

# The command-line program, driven as a script would.
add_test(NAME cli COMMAND ${CMAKE_SOURCE_DIR}/tests/core/cli_test.sh $<TARGET_FILE:tidex-cli>)
set_tests_properties(cli PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" LABELS check)
# A long command on a terminal and under SIGINT, its first rename held by a
# preloaded library.
add_library(tidex-test-rename-gate SHARED tests/core/rename_gate.cpp)
target_link_libraries(tidex-test-rename-gate PRIVATE ${CMAKE_DL_LIBS})
add_test(NAME cli-stop COMMAND ${CMAKE_SOURCE_DIR}/tests/core/cli_stop_test.sh
         $<TARGET_FILE:tidex-cli> $<TARGET_FILE:tidex-test-rename-gate>)
set_tests_properties(cli-stop PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8")
# Entries deleted on disk while the first move is held.
add_test(NAME cli-vanish COMMAND ${CMAKE_SOURCE_DIR}/tests/core/cli_vanish_test.sh
         $<TARGET_FILE:tidex-cli> $<TARGET_FILE:tidex-test-rename-gate>)
set_tests_properties(cli-vanish PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" LABELS check)
# Links and other users' folders at the target names, as an unprivileged user.
add_test(NAME cli-links COMMAND ${CMAKE_SOURCE_DIR}/tests/core/cli_links_test.sh
         $<TARGET_FILE:tidex-cli>)
set_tests_properties(cli-links PROPERTIES SKIP_RETURN_CODE 77 LABELS check)
add_test(NAME cli-foreign-home COMMAND ${CMAKE_SOURCE_DIR}/tests/core/foreign_home_test.sh
         $<TARGET_FILE:tidex-cli> organize_files "{\"prefix\":\"x\",\"excluded\":[]}")
set_tests_properties(cli-foreign-home PROPERTIES LABELS check)

# tidex-cli watch over real files and signals.
add_test(NAME cli-watch COMMAND ${CMAKE_SOURCE_DIR}/tests/core/cli_watch_test.sh $<TARGET_FILE:tidex-cli>)
set_tests_properties(cli-watch PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8")

# The contract's generator refuses broken contracts, each with its entry and
# what is wrong.
add_test(NAME contract-generator
         COMMAND ${CMAKE_COMMAND} -DGENERATOR=${CMAKE_SOURCE_DIR}/cmake/GenerateContract.cmake
                 -DCONTRACT=${CMAKE_SOURCE_DIR}/contract/contract.json
                 -DWORK=${CMAKE_BINARY_DIR}/contract-generator-test
                 -P ${CMAKE_SOURCE_DIR}/tests/contract/generator_test.cmake)
set_tests_properties(contract-generator PROPERTIES LABELS check)
# A command of the contract without a handler fails the link, naming it: the
# probe is built (only by this test) from the contract with one command more.
if(NOT CMAKE_CROSSCOMPILING)
  file(READ ${CMAKE_SOURCE_DIR}/contract/contract.json tidex_probe_contract)
  string(JSON tidex_probe_commands LENGTH "${tidex_probe_contract}" commands)
  string(JSON tidex_probe_contract SET "${tidex_probe_contract}" commands ${tidex_probe_commands}
         [=[{ "name": "unhandled_probe", "working": "...", "moves": false, "changes": "nothing", "arguments": [], "result": "count" }]=])
  set(tidex_probe_dir ${CMAKE_BINARY_DIR}/contract-missing-handler)
  file(WRITE ${tidex_probe_dir}/contract.json "${tidex_probe_contract}")
  tidex_generate_contract(CONTRACT ${tidex_probe_dir}/contract.json CXX_DIR ${tidex_probe_dir})
  add_executable(tidex-missing-handler-probe EXCLUDE_FROM_ALL
                 tests/contract/missing_handler_probe.cpp)
  target_include_directories(tidex-missing-handler-probe BEFORE PRIVATE ${tidex_probe_dir})
  target_link_libraries(tidex-missing-handler-probe PRIVATE tidex_core tidex_warnings)
  add_test(NAME contract-missing-handler
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target tidex-missing-handler-probe)
  set_tests_properties(contract-missing-handler PROPERTIES
    PASS_REGULAR_EXPRESSION "undefined reference to [`']tidex_lib::handle_unhandled_probe\\("
    LABELS check)
endif()

# Each layer of src/ includes only the layers below it.
add_test(NAME layering COMMAND ${CMAKE_SOURCE_DIR}/tests/layering_test.sh ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(layering PROPERTIES LABELS check)

add_executable(tidex-bench bench/core_bench.cpp)
target_link_libraries(tidex-bench PRIVATE tidex_core tidex_warnings)
add_executable(tidex-history-bench bench/history_bench.cpp)
target_link_libraries(tidex-history-bench PRIVATE tidex_core tidex_warnings)
add_executable(tidex-trash-bench bench/trash_bench.cpp)
target_link_libraries(tidex-trash-bench PRIVATE tidex_core tidex_warnings)
add_executable(tidex-compare-bench bench/compare_bench.cpp)
target_link_libraries(tidex-compare-bench PRIVATE tidex_core tidex_warnings)

# The bridge's fuzz target: its corpus replays through a plain driver.
add_library(tidex_bridge_fuzz_target STATIC tests/fuzz/bridge_fuzz.cpp)
target_link_libraries(tidex_bridge_fuzz_target PUBLIC tidex_core tidex_memory_platform
                      tidex_fault_platform
                      PRIVATE nlohmann_json::nlohmann_json tidex_warnings)
add_executable(tidex-fuzz-replay tests/fuzz/replay_main.cpp)
target_link_libraries(tidex-fuzz-replay PRIVATE tidex_bridge_fuzz_target tidex_warnings)
set_target_properties(tidex-fuzz-replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME fuzz-corpus COMMAND tidex-fuzz-replay ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus)
set_tests_properties(fuzz-corpus PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" LABELS check)

if(TIDEX_FUZZER)
  add_executable(tidex-fuzz-bridge tests/fuzz/bridge_fuzz.cpp)
  target_link_libraries(tidex-fuzz-bridge PRIVATE tidex_core tidex_memory_platform
                        tidex_fault_platform
                        nlohmann_json::nlohmann_json tidex_warnings)
  target_link_options(tidex-fuzz-bridge PRIVATE -fsanitize=fuzzer)
endif()

# The sanitizer build must fail a test on any report: a program that commits
# each kind of fault shows that it does.
if(TIDEX_SANITIZE)
  add_executable(tidex-sanitizer-probe tests/support/sanitizer_probe.cpp)
  set_target_properties(tidex-sanitizer-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                         ${CMAKE_BINARY_DIR}/tests)
  # Passes when the probe fails in any way (an abort included) and the
  # sanitizer said why.
  foreach(kind heap overflow leak)
    add_test(NAME sanitizer-reports-${kind}
             COMMAND /bin/sh -c "! \"$0\" \"$1\"" $<TARGET_FILE:tidex-sanitizer-probe> ${kind})
    set_tests_properties(sanitizer-reports-${kind} PROPERTIES
                         PASS_REGULAR_EXPRESSION "(AddressSanitizer|LeakSanitizer|runtime error)")
  endforeach()
endif()
