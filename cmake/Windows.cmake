# The Windows build, cross-compiled with mingw-w64 (see `make windows`):
# the Windows platform layer, the core and tidex-cli.exe, and their tests
# under wine.
include(cmake/WindowsDeps.cmake)

option(TIDEX_WINDOWS_CORE "Build the core and tidex-cli.exe for Windows" ON)

# Windows 10 APIs (GetSystemTimePreciseAsFileTime needs Windows 8).
add_library(tidex_windows_api INTERFACE)
target_compile_definitions(tidex_windows_api INTERFACE _WIN32_WINNT=0x0A00 WINVER=0x0A00
                           WIN32_LEAN_AND_MEAN NOMINMAX)

add_library(tidex_platform_windows STATIC
  src/platform/windows/windows_desktop_files.cpp
  src/platform/windows/windows_errors.cpp
  src/platform/windows/windows_foreign_folders.cpp
  src/platform/windows/windows_login_item.cpp
  src/platform/windows/windows_paths.cpp
  src/platform/windows/windows_platform.cpp
  src/platform/windows/windows_process.cpp
  src/platform/windows/windows_recycle_bin.cpp
  src/platform/windows/windows_text.cpp
  src/platform/windows/windows_time.cpp
  src/platform/windows/windows_watch.cpp
)
# shell32: SHGetKnownFolderPath; ole32: CoTaskMemFree; uuid: FOLDERID_Desktop;
# advapi32: the registry.
target_link_libraries(tidex_platform_windows PUBLIC tidex_windows_api shell32 ole32 uuid advapi32
                      PRIVATE tidex_warnings)

# The manifest that makes tidex-cli.exe run with UTF-8 as its code page, so
# that its arguments arrive as UTF-8 bytes.
set(TIDEX_CLI_MANIFEST ${CMAKE_BINARY_DIR}/generated/tidex-cli.manifest)
set(TIDEX_CLI_RESOURCES ${CMAKE_BINARY_DIR}/generated/tidex-cli.rc)
configure_file(${CMAKE_SOURCE_DIR}/src/cli/tidex-cli.manifest.in ${TIDEX_CLI_MANIFEST} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/src/cli/tidex-cli.rc.in ${TIDEX_CLI_RESOURCES} @ONLY)

# The layer's suite and the wine harness come first: the core's tests run
# under the same harness.
if(TIDEX_BUILD_TESTS)
  include(cmake/WindowsTests.cmake)
endif()

if(TIDEX_WINDOWS_CORE)
  include(cmake/Core.cmake)
  target_sources(tidex-cli PRIVATE ${TIDEX_CLI_RESOURCES})
endif()
