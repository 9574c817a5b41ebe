# Cross-compiling for 64-bit Windows with Debian's mingw-w64, the posix
# threads flavour (the win32 flavour has no std::mutex or std::thread).
# Programs are linked statically, so they need no DLL beside them, and
# cross-compiled tests run under wine.
#
# TIDEX_WINDOWS_PREFIX names the prefix holding the cross-built libraries
# (scripts/build-windows-deps.sh makes it); only it and the mingw-w64 sysroot
# are searched for libraries, headers and packages, so nothing of the host's
# /usr/include reaches the build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIDEX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TIDEX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIDEX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TIDEX_MINGW_TRIPLET}-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# try_compile projects re-read this file; pass the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TIDEX_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${TIDEX_MINGW_TRIPLET} ${TIDEX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
