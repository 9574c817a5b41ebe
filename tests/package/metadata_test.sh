#!/usr/bin/env bash
# The desktop metadata and the manuals, as the distributions' tools see them:
# the .desktop entry and the AppStream metainfo validate without errors or
# warnings, the manuals render without warnings, --help and tidex-cli(1)
# name every command of the contract, one version and one release date
# run through the program, the metainfo and the changelog, and the metainfo's
# screenshots are the files kept in the tree.
#
#   metadata_test.sh SOURCE_DIR TIDEX TIDEX_CLI MAN_DIR VERSION "COMMAND..."
set -euo pipefail
src=$1 tidex=$2 cli=$3 mandir=$4 version=$5 commands=$6
id=com.velmora.tidex
desktop=$src/packaging/$id.desktop
metainfo=$src/packaging/$id.metainfo.xml

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The validators and man keep their caches away from the real home.
export HOME=$work/home XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    fail "$1: expected [$2], got [$3]"
  fi
}

# --- Validators -------------------------------------------------------------------
# desktop-file-validate prints nothing for a clean entry (no error, warning
# or hint).
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
  fail "desktop-file-validate: $out"
fi
if ! out=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) ||
  grep -Eq '^(E|W): ' <<<"$out"; then
  fail "appstreamcli validate: $out"
fi

# --- Manuals ------------------------------------------------------------------------
# The rendered text of a manual, without formatting.
render() {
  MANWIDTH=100 MAN_KEEP_FORMATTING= man -E UTF-8 -l "$1" 2>/dev/null | col -b
}
# The lines of one section of a rendered manual, trimmed, without empty ones.
section() {  # section FILE NAME
  render "$1" | awk -v name="$2" '
    /^[A-Z][A-Z ]*$/ { inside = ($0 == name); next }
    inside { sub(/^ +/, ""); sub(/ +$/, ""); if ($0 != "") print }'
}
for page in tidex tidex-cli; do
  roff=$mandir/$page.1
  if [ ! -s "$roff" ]; then
    fail "manual $page(1) was not built at $roff"
    continue
  fi
  warnings=$(man --warnings -E UTF-8 -l -Tutf8 "$roff" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$page(1) renders with warnings: $warnings"
  for name in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
    [ -n "$(section "$roff" "$name")" ] || fail "$page(1) has no section $name"
  done
  check "$page(1) date" "$(sed -n 's/.*date="\([0-9-]*\)".*/\1/p' "$metainfo" | head -1)" \
    "$(render "$roff" | tail -1 | awk '{print $1}')"
done
check "tidex-cli(1) documents the session" yes \
  "$(section "$mandir/tidex-cli.1" SESSION | grep -q '{"cmd": NAME, "args": {...}}' && echo yes)"

# The usage lines of --help are written from the manuals' SYNOPSIS at build
# time (cmake/Synopsis.cmake): nothing to compare.

# Every command of the contract (COMMANDS, from the build) is named by
# --help and has its entry under COMMANDS in tidex-cli(1): both are written
# from the contract's table, so this holds the writing of each to it. Each
# is a command of the program (the trash one is left out: it would empty the
# trash folders of the machine's volumes).
[ -n "$commands" ] || fail "the build passed no commands"
help_text=$("$cli" --help)
manual_commands=$(section "$mandir/tidex-cli.1" COMMANDS)
mkdir -p "$HOME/Desktop"
for command in $commands; do
  grep -Eq "(^|[ ,])$command(,|\$)" <<<"$help_text" || fail "tidex-cli --help does not name $command"
  grep -q "^$command {" <<<"$manual_commands" || fail "tidex-cli(1) has no entry for $command"
  [ "$command" = empty_recycle_bin ] && continue
  out=$(HOME=$HOME XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share \
    "$cli" "$command" '{}' 2>&1 || true)
  case "$out" in "Command $command not found") fail "tidex-cli does not know $command" ;; esac
done

# --- One identity -------------------------------------------------------------------
check "tidex --version" "Tidex $version ($id)" "$("$tidex" --version | head -1)"
check "tidex-cli --version" "tidex-cli $version" "$("$cli" --version)"
release=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$metainfo" | head -1)
check "newest release in the metainfo" "$version" "${release% *}"
check "newest changelog entry" "tidex ($version)" "$(head -1 "$src/packaging/changelog" | cut -d' ' -f1-2)"
changelog_date=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$src/packaging/changelog" | head -1)
check "changelog date = release date" "${release#* }" "$(date -u -d "$changelog_date" +%Y-%m-%d)"

# --- The entry, the metainfo and the files they name ------------------------------
key() { sed -n "s/^$1=//p" "$desktop" | head -1; }
check "the entry's icon is the identifier" "$id" "$(key Icon)"
check "the window's class is the identifier" "$id" "$(key StartupWMClass)"
check "the metainfo's id" "$id" "$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")"
check "the metainfo launches the entry" "$id.desktop" \
  "$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")"
shots=0
while read -r width height url; do
  shots=$((shots + 1))
  file=$src/packaging/screenshots/${url##*/}
  if [ ! -f "$file" ]; then
    fail "screenshot $url is not kept in the tree ($file)"
    continue
  fi
  check "${url##*/} is a ${width} x ${height} PNG" "PNG image data, $width x $height" \
    "$(file -b "$file" | cut -d, -f1-2)"
done < <(sed -n 's:.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">\(.*\)</image>.*:\1 \2 \3:p' "$metainfo")
[ "$shots" -gt 0 ] || fail "the metainfo shows no screenshot"

if [ "$failures" -ne 0 ]; then
  echo "package-metadata: $failures checks failed"
  exit 1
fi
echo "package-metadata: all checks passed"
