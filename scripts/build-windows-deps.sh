#!/usr/bin/env bash
# Builds the libraries that the Windows build (x86_64-w64-mingw32) links
# against into a prefix inside the build folder:
#   - ICU's common and i18n libraries with the stub data, static, from
#     Debian's own ICU source package (Debian ships no ICU for mingw);
#   - GoogleTest and GoogleMock from /usr/src/googletest;
#   - nlohmann-json's headers and CMake package files, copied so that the
#     cross build never searches /usr/include.
# Usage: build-windows-deps.sh [DEPS_FOLDER]   (default build-windows/deps)
# The prefix is DEPS_FOLDER/prefix. A finished prefix carries a stamp holding
# a key of this script and the toolchain file: with a matching stamp the
# script does nothing, so a rebuild does not repeat the work.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps=$(mkdir -p "${1:-$root/build-windows/deps}" && cd "${1:-$root/build-windows/deps}" && pwd)
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-$(nproc)}
target=x86_64-w64-mingw32

key=$(cat "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -d' ' -f1)
stamp=$prefix/.tidex-deps-key
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

# Adds a deb-src entry for every deb entry the machine already uses (same
# archive, suites and components), then refreshes the lists, unless the ICU
# source package is already known. Safe to run again.
enable_sources() {
  if apt-cache showsrc icu 2>/dev/null | grep -q '^Package: icu$'; then
    return
  fi
  local d=/etc/apt/sources.list.d
  local sources_out=$d/tidex-deb-src.sources list_out=$d/tidex-deb-src.list
  local tmp
  tmp=$(mktemp -d)
  local f
  for f in "$d"/*.sources; do
    [ -e "$f" ] && [ "$f" != "$sources_out" ] || continue
    # One stanza per paragraph: its Types line becomes deb-src.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t\n]|$)/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' \
      "$f" >>"$tmp/sources"
  done
  for f in /etc/apt/sources.list "$d"/*.list; do
    [ -e "$f" ] && [ "$f" != "$list_out" ] || continue
    sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >>"$tmp/list"
  done
  if [ -s "$tmp/sources" ]; then
    "${sudo[@]}" install -m 644 "$tmp/sources" "$sources_out"
  fi
  if [ -s "$tmp/list" ]; then
    "${sudo[@]}" install -m 644 "$tmp/list" "$list_out"
  fi
  rm -rf "$tmp"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 update -q
}

# Fetches and unpacks Debian's ICU source package (its patches applied) into
# $deps/src; prints the source folder.
fetch_icu() {
  local existing
  existing=$(find "$deps/src" -maxdepth 3 -path '*/source/configure' 2>/dev/null | head -n 1)
  if [ -n "$existing" ]; then
    dirname "$(dirname "$existing")"
    return
  fi
  enable_sources >&2
  rm -rf "$deps/src"
  mkdir -p "$deps/src"
  # The version of the Linux build's ICU when its source is known, else the
  # archive's newest.
  local version
  version=$(dpkg-query -W -f='${source:Version}' libicu-dev 2>/dev/null || true)
  (cd "$deps/src" &&
    { { [ -n "$version" ] && apt-get source -q "icu=$version"; } || apt-get source -q icu; }) >&2
  existing=$(find "$deps/src" -maxdepth 3 -path '*/source/configure' | head -n 1)
  [ -n "$existing" ] || { echo "ICU source not found after apt-get source" >&2; exit 1; }
  dirname "$(dirname "$existing")"
}

build_icu() {
  local src=$1
  local started=$SECONDS
  echo "ICU $(sed -n -E 's/^#define U_ICU_VERSION "([^"]*)".*/\1/p' "$src/source/common/unicode/uvernum.h") from $src"
  # The cross build takes its build rules for host tools from a configured
  # host tree; nothing of it is compiled, since no tools are built.
  rm -rf "$deps/icu-host" "$deps/icu-mingw"
  mkdir -p "$deps/icu-host" "$deps/icu-mingw"
  local log=$deps/icu-build.log
  : >"$log"
  if ! (cd "$deps/icu-host" &&
    "$src/source/configure" --disable-tests --disable-samples --disable-extras \
      --disable-tools CC=gcc CXX=g++ &&
    make --no-print-directory config/icucross.mk config/icucross.inc) >>"$log" 2>&1 ||
    ! (cd "$deps/icu-mingw" &&
      "$src/source/configure" --host=$target --with-cross-build="$deps/icu-host" \
        --prefix="$prefix" --enable-static --disable-shared --disable-tools --disable-tests \
        --disable-samples --disable-extras --disable-icuio --disable-layoutex \
        CC=$target-gcc-posix CXX=$target-g++-posix \
        CPPFLAGS=-DU_STATIC_IMPLEMENTATION CFLAGS=-O2 CXXFLAGS="-O2 -std=c++17") >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "ICU's configure failed; see $log" >&2
    exit 1
  fi
  # The top-level make would make these folders; only three parts are built.
  mkdir -p "$deps/icu-mingw/lib" "$deps/icu-mingw/bin"
  local part
  for part in stubdata common i18n; do
    if ! make -C "$deps/icu-mingw/$part" -j "$jobs" --no-print-directory >>"$log" 2>&1 ||
      ! make -C "$deps/icu-mingw/$part" --no-print-directory install >>"$log" 2>&1; then
      tail -n 40 "$log" >&2
      echo "ICU's $part failed to build; see $log" >&2
      exit 1
    fi
  done
  echo "ICU built in $((SECONDS - started)) s"
}

build_googletest() {
  local started=$SECONDS
  rm -rf "$deps/googletest"
  cmake -S /usr/src/googletest -B "$deps/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DTIDEX_WINDOWS_PREFIX="$prefix" >/dev/null
  cmake --build "$deps/googletest" -j "$jobs" >/dev/null
  cmake --install "$deps/googletest" >/dev/null
  echo "GoogleTest built in $((SECONDS - started)) s"
}

copy_nlohmann_json() {
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
  cp -r /usr/include/nlohmann "$prefix/include/"
  # Its package files find the headers relative to their own place.
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

started=$SECONDS
rm -f "$stamp"
mkdir -p "$prefix"
build_icu "$(fetch_icu)"
build_googletest
copy_nlohmann_json
echo "$key" >"$stamp"
echo "Windows dependencies ready in $prefix ($((SECONDS - started)) s)"
