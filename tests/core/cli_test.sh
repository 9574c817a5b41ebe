#!/usr/bin/env bash
# Drives tidex-cli as a script would, in one-shot and session mode, on a
# temporary HOME.
#
#   cli_test.sh CLI              the Linux program; its Desktop is $HOME/Desktop
#   cli_test.sh --wine CLI.exe   the Windows program under wine (the suite's
#                                prefix): its Desktop is the temporary one,
#                                given through the prefix's "User Shell
#                                Folders" registry value, and its lines end
#                                in CR LF
set -euo pipefail
wine_mode=false
if [ "${1:-}" = --wine ]; then
  wine_mode=true
  shift
fi
cli=$1
if $wine_mode; then
  # Inside the suite's temporary HOME, never the real one.
  home=$(mktemp -d "$HOME/cli-test.XXXXXX")
else
  home=$(mktemp -d)
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
fi
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Desktop/site"
: >"$home/Desktop/a.pdf"
: >"$home/Desktop/site/index.html"

run_cli() {
  if $wine_mode; then
    wine "$cli" "$@" | tr -d '\r'
  else
    "$cli" "$@"
  fi
}
if $wine_mode; then
  # shellcheck source=../windows/wine_desktop.sh
  . "$(dirname "$0")/../windows/wine_desktop.sh"
  set_wine_desktop "$home/Desktop"
  trap 'reset_wine_desktop; rm -rf "$home"' EXIT
fi

failures=0
check() {  # check NAME EXPECTED ACTUAL (line ends of either kind)
  if [ "$2" != "${3//$'\r'/}" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

check preview '[{"filename":"a.pdf","target_dir":"◇PDF"}]' \
  "$(run_cli get_organization_preview '{"prefix":"◇","excluded":[]}')"

set +e
out=$(run_cli organize_files '{}' 2>&1 >/dev/null); status=$?
set -e
check missing-key-status 1 "$status"
check missing-key-text \
  'invalid args `prefix` for command `organize_files`: command organize_files missing required key prefix' "$out"

set +e
out=$(run_cli nope 2>&1); status=$?
set -e
check unknown-status 1 "$status"
check unknown-text 'Command nope not found' "$out"

# One-shot calls share no history.
set +e
out=$(run_cli undo_last_operation 2>&1); status=$?
set -e
check empty-history "1 元に戻す履歴がありません。" "$status $out"

session=$(printf '%s\n' \
  '{"cmd":"organize_files","args":{"prefix":"◇","excluded":[]}}' \
  'not json' \
  '{"cmd":"classify_folders","args":{"prefix":"◇","excluded":[],"rules":[{"name":"Web","extensions":["html"]}]}}' \
  '{"cmd":"undo_last_operation"}' \
  '{"cmd":"undo_last_operation","args":{}}' \
  '{"cmd":"undo_last_operation","args":{}}' | run_cli)
expected='{"ok":1}
{"error":"expected a JSON object {\"cmd\": NAME, \"args\": {...}}"}
{"ok":1}
{"ok":1}
{"ok":1}
{"error":"元に戻す履歴がありません。"}'
check session "$expected" "$session"
check restored "a.pdf site ◇PDF ◇Web" "$(cd "$home/Desktop" && echo *)"

# Lines that end in CR LF, as Windows programs write them, read the same.
crlf=$(printf '%s\r\n' '{"cmd":"undo_last_operation","args":{}}' '' \
  '{"cmd":"get_organization_preview","args":{"prefix":"◇","excluded":[]}}' | run_cli)
check crlf-session '{"error":"元に戻す履歴がありません。"}
{"ok":[{"filename":"a.pdf","target_dir":"◇PDF"}]}' "$crlf"

# What organising passes over on a real Desktop: downloads in progress, lock
# files and the files beside them, shortcuts (launchers on Linux) and the
# Desktop folder's own settings file. Other hidden files are organised.
desk=$home/Desktop
find "$desk" -mindepth 1 -delete
for name in a.pdf a.pdf.part b.pdf .~lock.b.pdf# film.crdownload '~$memo.docx' x.desktop \
  .directory desktop.ini .hidden.txt c.pdf Site.url; do
  : >"$desk/$name"
done
files_left() {
  (cd "$desk" && find . -mindepth 1 -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort |
    tr '\n' ' ' | sed 's/ $//')
}
if $wine_mode; then
  moved="4"
  left='.~lock.b.pdf# Site.url a.pdf a.pdf.part b.pdf desktop.ini film.crdownload ~$memo.docx'
else
  moved="3"
  left='.directory .~lock.b.pdf# Site.url a.pdf a.pdf.part b.pdf film.crdownload x.desktop ~$memo.docx'
fi
preview=$(run_cli get_organization_preview '{"prefix":"◇","excluded":[]}')
check selection-preview "$moved" "$(grep -o '"filename"' <<<"$preview" | wc -l)"
check selection-organize "$moved" "$(run_cli organize_files '{"prefix":"◇","excluded":[]}')"
check selection-left "$left" "$(files_left)"
check selection-hidden-organised .hidden.txt "$(cd "$desk/◇TXT" && echo .h*)"
find "$desk" -mindepth 1 -delete
for name in a.pdf a.pdf.part x.desktop .directory .hidden.txt; do
  : >"$desk/$name"
done
today=$(run_cli organize_today_files '{"todayPrefix":"▶","folderName":"t","excluded":[]}')
if $wine_mode; then
  check selection-today "3 a.pdf a.pdf.part" "$today $(files_left)"
else
  check selection-today "1 .directory a.pdf a.pdf.part x.desktop" "$today $(files_left)"
fi

# An argument text past the cap is refused, though each exclusion is within
# its own bound.
if ! $wine_mode; then
  item=$(printf '%*s' 60000 '' | tr ' ' x)
  big=$({
    printf '{"cmd":"organize_files","args":{"prefix":"◇","excluded":["%s"' "$item"
    for _ in $(seq 299); do printf ',"%s"' "$item"; done
    printf ']}}\n'
  } | run_cli)
  check arguments-cap '{"error":"invalid args for command `organize_files`: longer than 16777216 bytes"}' "$big"
fi

run_cli --help | grep -q 'Usage: tidex-cli' || { echo "FAIL help"; failures=$((failures + 1)); }

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "cli: all checks passed"
