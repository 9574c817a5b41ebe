# The libraries of the cross prefix that scripts/build-windows-deps.sh makes:
# static ICU (common, i18n and the stub data), GoogleTest, nlohmann-json.
if(NOT TIDEX_WINDOWS_PREFIX OR NOT EXISTS "${TIDEX_WINDOWS_PREFIX}/lib/libsicuuc.a")
  message(FATAL_ERROR "TIDEX_WINDOWS_PREFIX must name the prefix that "
                      "scripts/build-windows-deps.sh made (got '${TIDEX_WINDOWS_PREFIX}')")
endif()

# ICU's static libraries, in link order: i18n needs common, common the data.
# Their headers take U_STATIC_IMPLEMENTATION to declare nothing as imported.
function(tidex_icu_library target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${TIDEX_WINDOWS_PREFIX}/lib/${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${TIDEX_WINDOWS_PREFIX}/include"
    INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
tidex_icu_library(ICU::data libsicudt.a)
tidex_icu_library(ICU::uc libsicuuc.a ICU::data advapi32)
tidex_icu_library(ICU::i18n libsicuin.a ICU::uc)

list(PREPEND CMAKE_PREFIX_PATH "${TIDEX_WINDOWS_PREFIX}")
find_package(nlohmann_json 3.10 REQUIRED CONFIG)
if(TIDEX_BUILD_TESTS)
  find_package(GTest REQUIRED CONFIG)
endif()
