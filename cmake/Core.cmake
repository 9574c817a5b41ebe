# The portable core: state, platform layer, commands and bridge. No Qt.
# The Windows build defines the ICU targets from its cross prefix.
if(NOT TARGET ICU::uc)
  find_package(ICU REQUIRED COMPONENTS uc i18n)
endif()
find_package(nlohmann_json 3.10 REQUIRED)

# The operating-system layer: on Windows its own library (cmake/Windows.cmake).
# Each platform also has its own form of names (commands/names.hpp).
if(WIN32)
  set(tidex_platform_sources src/commands/names_windows.cpp)
  set(tidex_platform_library tidex_platform_windows)
else()
  set(tidex_platform_sources
    src/commands/names_linux.cpp
    src/platform/linux_errors.cpp
    src/platform/linux_platform.cpp
    src/platform/linux_trash.cpp
    src/platform/linux_tree.cpp
    src/platform/xdg.cpp
  )
  set(tidex_platform_library)
endif()

add_library(tidex_core STATIC
  src/bridge.cpp
  src/commands/classify.cpp
  src/commands/desktop.cpp
  src/commands/new_folders.cpp
  src/commands/organize/organize.cpp
  src/commands/organize/today.cpp
  src/commands/recorded_moves.cpp
  src/commands/recycle_bin.cpp
  src/commands/system/duplicates.cpp
  src/commands/system/undo.cpp
  src/commands/unicode.cpp
  src/json_input.cpp
  src/json_output.cpp
  src/state/app_state.cpp
  ${tidex_platform_sources}
)
# The version, from project(VERSION), as the code reads it.
configure_file(${CMAKE_SOURCE_DIR}/src/version.hpp.in ${CMAKE_BINARY_DIR}/generated/version.hpp
               @ONLY)
target_include_directories(tidex_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(tidex_core PUBLIC ICU::uc ICU::i18n ${tidex_platform_library}
                      PRIVATE nlohmann_json::nlohmann_json tidex_warnings)

add_executable(tidex-cli src/cli/main.cpp)
target_link_libraries(tidex-cli PRIVATE tidex_core nlohmann_json::nlohmann_json tidex_warnings)

# The core's tests, on Linux and under wine.
if(TIDEX_BUILD_TESTS)
  include(cmake/CoreTests.cmake)
endif()
