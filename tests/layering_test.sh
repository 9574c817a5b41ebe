#!/usr/bin/env bash
# The layers of src/ include only the layers below them, and the portable
# layers include no Qt and no operating-system header, so that the core builds
# and is tested without a display and for Windows alike.
#
#   layering_test.sh SRC_DIR
#
# Layers, lowest first: base, platform (with linux/ and windows/ below it),
# core, then shell (with linux/ beside its seam headers: the one place of the
# shell for POSIX and D-Bus) and cli side by side. A file's quoted includes are read as
# paths below SRC_DIR ("core/bridge.hpp"), or of the headers generated from
# the contract ("contract/..."); an include that names no layer is a file
# beside the including one.
set -euo pipefail
src=$1
status=0

fail() {
  printf 'layering: %s\n' "$*" >&2
  status=1
}

# The layers that files of layer $1 may include.
allowed_layers() {
  case $1 in
    base) echo "base" ;;
    platform) echo "base platform" ;;
    platform/linux) echo "base platform platform/linux" ;;
    platform/windows) echo "base platform platform/windows" ;;
    core) echo "base platform core" ;;
    shell) echo "base platform core shell" ;;
    shell/linux) echo "base platform core shell shell/linux" ;;
    cli) echo "base platform core cli" ;;
  esac
}

# The layer of a path below src/ (a file or an include).
layer_of() {
  case $1 in
    base/*) echo base ;;
    platform/linux/*) echo platform/linux ;;
    platform/windows/*) echo platform/windows ;;
    platform/*) echo platform ;;
    core/*) echo core ;;
    shell/linux/*) echo shell/linux ;;
    shell/*) echo shell ;;
    cli/*) echo cli ;;
    # Written by the build from contract/contract.json: the shell's names, and
    # the core's command table and handlers.
    contract/shell.hpp) echo shell ;;
    contract/*) echo core ;;
    *) echo "" ;;
  esac
}

# System headers that tie a file to one operating system, and those of Qt.
os_specific='^(windows\.h|shlobj|shellapi|knownfolders|unistd\.h|fcntl\.h|dirent\.h|sys/|pwd\.h|grp\.h|linux/|signal\.h|csignal|spawn\.h|poll\.h|termios\.h|dlfcn\.h|pthread\.h)'
system_specific="^((Q|qt)|${os_specific#^})"
# What the portable shell leaves to shell/linux/: the system's headers and
# D-Bus.
shell_specific="^((QDBus|QtDBus|qdbus)|${os_specific#^})"

cd "$src"
for file in *; do
  case $file in
    base | platform | core | shell | cli | main.cpp) ;;
    *) fail "$file: only main.cpp and the layers' folders belong at the root of src/" ;;
  esac
done

while IFS= read -r file; do
  layer=$(layer_of "$file")
  [ -n "$layer" ] || continue
  allowed=" $(allowed_layers "$layer") "
  while IFS= read -r line; do
    include=${line#*\"}
    include=${include%%\"*}
    target=$(layer_of "$include")
    if [ -z "$target" ]; then
      continue
    fi
    case $allowed in
      *" $target "*) ;;
      *) fail "$file includes $include: $layer may include only $(allowed_layers "$layer")" ;;
    esac
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)

  case $layer in
    base | platform | core)
      while IFS= read -r line; do
        header=${line#*<}
        header=${header%%>*}
        if [[ $header =~ $system_specific ]]; then
          fail "$file includes <$header>: $layer stays free of Qt and operating-system headers"
        fi
      done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$file" || true)
      ;;
    shell)
      while IFS= read -r line; do
        header=${line#*<}
        header=${header%%>*}
        if [[ $header =~ $shell_specific ]]; then
          fail "$file includes <$header>: the portable shell leaves POSIX and D-Bus to shell/linux/"
        fi
      done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$file" || true)
      ;;
  esac
done < <(find base platform core shell cli -type f \( -name '*.cpp' -o -name '*.hpp' \) | sort)

if [ "$status" -eq 0 ]; then
  echo "layering: every include runs downward"
fi
exit "$status"
