# The portable core: state, platform layer, commands and bridge. No Qt.
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(nlohmann_json 3.10 REQUIRED)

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
  src/platform/linux_platform.cpp
  src/platform/linux_trash.cpp
  src/platform/linux_tree.cpp
  src/platform/xdg.cpp
  src/state/app_state.cpp
)
target_include_directories(tidex_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tidex_core PUBLIC ICU::uc ICU::i18n
                      PRIVATE nlohmann_json::nlohmann_json tidex_warnings)

add_executable(tidex-cli src/cli/main.cpp)
target_link_libraries(tidex-cli PRIVATE tidex_core nlohmann_json::nlohmann_json tidex_warnings)

include(cmake/CoreTests.cmake OPTIONAL)
