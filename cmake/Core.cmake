# The portable core: state, platform layer, commands and bridge. No Qt.
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(GTest REQUIRED)

add_library(tidex_core STATIC
  src/state/app_state.cpp
)
target_include_directories(tidex_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tidex_core PUBLIC ICU::uc ICU::i18n PRIVATE nlohmann_json::nlohmann_json tidex_warnings)
