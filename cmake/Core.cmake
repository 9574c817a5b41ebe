# The portable core: state, platform layer, commands and bridge. No Qt.
# The Windows build defines the ICU targets from its cross prefix.
if(NOT TARGET ICU::uc)
  find_package(ICU REQUIRED COMPONENTS uc i18n)
endif()
find_package(nlohmann_json 3.10 REQUIRED)

# Layers, each a library that links only the layers below it (see
# docs/architecture.md): base (text utilities), the platform seam with one
# operating system's layer, the core (commands, history, bridge). Headers are
# included by their path below src/ ("core/bridge.hpp").
configure_file(${CMAKE_SOURCE_DIR}/src/base/version.hpp.in ${CMAKE_BINARY_DIR}/generated/version.hpp
               @ONLY)
add_library(tidex_base STATIC src/base/run_context.cpp src/base/unicode.cpp)
target_include_directories(tidex_base PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(tidex_base PUBLIC ICU::uc ICU::i18n PRIVATE tidex_warnings)

# The operating-system layer: on Windows its own library (cmake/Windows.cmake),
# to which the Windows form of names is added here.
if(WIN32)
  target_sources(tidex_platform_windows PRIVATE src/platform/windows/names_windows.cpp)
  target_link_libraries(tidex_platform_windows PUBLIC tidex_base)
  add_library(tidex_platform ALIAS tidex_platform_windows)
else()
  add_library(tidex_platform_linux STATIC
    src/platform/linux/desktop_files.cpp
  src/platform/linux/foreign_folders.cpp
    src/platform/linux/linux_errors.cpp
    src/platform/linux/linux_platform.cpp
    src/platform/linux/linux_trash.cpp
    src/platform/linux/linux_tree.cpp
    src/platform/linux/linux_watch.cpp
    src/platform/linux/names_linux.cpp
    src/platform/linux/xdg.cpp
    src/platform/linux/xdg_autostart.cpp
  )
  target_link_libraries(tidex_platform_linux PUBLIC tidex_base PRIVATE tidex_warnings)
  add_library(tidex_platform ALIAS tidex_platform_linux)
endif()

# The contract between page and program, declared once in
# contract/contract.json: read here, at configure time (again whenever it
# changes), it writes the command table and the handlers' declarations that
# the bridge dispatches from (contract/commands.hpp, contract/handlers.hpp),
# the shell's names (contract/shell.hpp), all under generated/, and, when the
# page is built, the page's types (ui/src/generated/contract.ts), each from
# its template in cmake/contract/.
include(${CMAKE_SOURCE_DIR}/cmake/GenerateContract.cmake)
file(GLOB tidex_contract_templates ${CMAKE_SOURCE_DIR}/cmake/contract/*.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/contract/contract.json ${tidex_contract_templates}
             ${CMAKE_SOURCE_DIR}/docs/tidex-cli.1.scd.in)
set(tidex_contract_page)
if(TIDEX_BUILD_SHELL AND NOT WIN32)
  set(tidex_contract_page TS_FILE ${CMAKE_SOURCE_DIR}/ui/src/generated/contract.ts)
endif()
# tidex-cli(1)'s source, with an entry per command (cmake/Package.cmake
# renders it).
set(TIDEX_CLI_MANUAL_SOURCE ${CMAKE_BINARY_DIR}/generated/man/tidex-cli.1.scd)
tidex_generate_contract(CONTRACT ${CMAKE_SOURCE_DIR}/contract/contract.json
                        CXX_DIR ${CMAKE_BINARY_DIR}/generated ${tidex_contract_page}
                        MANUAL_TEMPLATE ${CMAKE_SOURCE_DIR}/docs/tidex-cli.1.scd.in
                        MANUAL_FILE ${TIDEX_CLI_MANUAL_SOURCE}
                        COMMANDS_VAR TIDEX_CONTRACT_COMMANDS)

add_library(tidex_core STATIC
  src/core/auto/arrivals.cpp
  src/core/auto/desktop_watch.cpp
  src/core/bridge.cpp
  src/core/command_error.cpp
  src/core/handlers.cpp
  src/core/commands/classify.cpp
  src/core/commands/desktop.cpp
  src/core/commands/duplicates.cpp
  src/core/commands/history_view.cpp
  src/core/commands/in_use.cpp
  src/core/commands/new_folders.cpp
  src/core/commands/organize/organize.cpp
  src/core/commands/organize/selection.cpp
  src/core/commands/organize/today.cpp
  src/core/commands/recorded_moves.cpp
  src/core/commands/recycle_bin.cpp
  src/core/commands/same_content.cpp
  src/core/commands/undo.cpp
  src/core/error_text.cpp
  src/core/json_input.cpp
  src/core/json_output.cpp
  src/core/state/app_state.cpp
)
target_link_libraries(tidex_core PUBLIC tidex_platform
                      PRIVATE nlohmann_json::nlohmann_json tidex_warnings)

# tidex-cli's usage lines, from its manual (cli/synopsis.hpp).
include(${CMAKE_SOURCE_DIR}/cmake/Synopsis.cmake)
tidex_write_synopsis(${CMAKE_SOURCE_DIR}/docs/tidex-cli.1.scd.in tidex_cli cli/synopsis.hpp)
add_executable(tidex-cli src/cli/main.cpp)
if(WIN32)
  target_sources(tidex-cli PRIVATE src/cli/stop_requests_windows.cpp src/cli/terminal_windows.cpp)
else()
  target_sources(tidex-cli PRIVATE src/cli/stop_requests_posix.cpp src/cli/terminal_posix.cpp)
endif()
target_link_libraries(tidex-cli PRIVATE tidex_core nlohmann_json::nlohmann_json tidex_warnings)

# The core's tests, on Linux and under wine.
if(TIDEX_BUILD_TESTS)
  include(cmake/CoreTests.cmake)
endif()
