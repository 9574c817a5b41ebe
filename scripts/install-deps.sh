#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tidex need;
# with --windows, those of the Windows build instead: the mingw-w64 cross
# compiler (posix threads flavour), wine to run its tests, and dpkg-dev for
# unpacking ICU's source package; with --fuzz, what `make fuzz` needs besides:
# clang 16 or later (for libstdc++ 12's <expected>) and its libFuzzer.
# Only missing packages are installed; apt-get runs through sudo when not root.
set -euo pipefail

if [ "${1:-}" = --fuzz ]; then
  packages=(clang-16 libfuzzer-16-dev libclang-rt-16-dev)
elif [ "${1:-}" = --windows ]; then
  packages=(
    cmake make ninja-build dpkg-dev
    g++-mingw-w64-x86-64-posix wine wine64
    googletest nlohmann-json3-dev libicu-dev  # sources and headers copied across
  )
else
  packages=(
    cmake g++ make pkg-config ninja-build
    nlohmann-json3-dev libicu-dev libspdlog-dev
    googletest libgtest-dev
    qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-tools-dev-tools
    libqt6svg6 qt6-image-formats-plugins
    nodejs npm chromium xvfb xauth dbus fonts-noto-cjk
    python3  # scripts/x11-close-window.py: the residency end-to-end case closes the window
    openbox xdotool  # the window manager and the X input of the shell-window-manager suite
    qt6-translations-l10n
    librsvg2-bin icnsutils icoutils  # scripts/make-icons.sh
    # The manuals, the Debian package and its test: CPack's DEB generator
    # (dpkg-shlibdeps, file), the validators, man, and dpkg-repack to put back
    # a tidex package that was installed before the test.
    scdoc dpkg-dev file lintian desktop-file-utils appstream man-db dpkg-repack
    # The one run-time dependency of the package that the build does not bring
    # (a session bus, as desktops have), so that installing the package in its
    # test adds nothing else to the machine.
    dbus-user-session
  )
fi

missing=()
for p in "${packages[@]}"; do
  # nodejs and npm may come from another source than Debian; a working
  # command is enough.
  case "$p" in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
# Others may be installing at the same time: wait for dpkg's lock.
apt=(apt-get -q -o DPkg::Lock::Timeout=300)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
