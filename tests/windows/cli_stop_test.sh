#!/usr/bin/env bash
# tidex-cli.exe under wine while a command runs long: its progress line on a
# console (script gives wine a terminal, which wine makes the program's
# console) and nowhere else, and Ctrl+C (SIGINT, which wine hands to the
# program as the console's Ctrl+C) stopping it between two moves with 130.
#
#   cli_stop_test.sh CLI.exe
set -euo pipefail
cli=$1
trap 'echo "FAIL: line $LINENO exited with $?" >&2' ERR
here=$(dirname "$0")
# shellcheck source=wine_desktop.sh
. "$here/wine_desktop.sh"

root=$(mktemp -d "$HOME/stop-test.XXXXXX")
desk=$root/Desktop
mkdir -p "$desk"
set_wine_desktop "$desk"
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; reset_wine_desktop; rm -rf "$root"' EXIT

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
wait_for() {  # wait_for COMMAND...: until it succeeds (or 60 s)
  for _ in $(seq 6000); do
    if "$@"; then return 0; fi
    sleep 0.01
  done
  return 1
}
ended() { ! kill -0 "$1" 2>/dev/null; }
# Enough files that moving them takes seconds under wine.
readonly files=3000
plant() {
  rm -rf "$desk"
  mkdir -p "$desk"
  for i in $(seq 1 $files); do
    echo "file $i" >"$desk/f$i.txt"
  done
}
contents() { find "$desk" -type f -exec cat {} + | sort; }
moved() { find "$desk/◇TXT" -type f 2>/dev/null | wc -l; }
some_moved() { [ "$(moved)" -gt 0 ]; }
organize=(organize_files '{"prefix":"◇","excluded":[]}')
strip() { tr -d '\r' | grep -v '^wine: ' || true; }

# Standard error a file: no progress line however long the run.
plant
status=0
wine "$cli" "${organize[@]}" >"$root/out" 2>"$root/err" || status=$?
check file-status 0 "$status"
check file-result "$files" "$(strip <"$root/out")"
check file-stderr "" "$(strip <"$root/err")"

# On a console: the line ("organize_files: N / 3000"; wine's console draws
# it with its own cursor moves), then the result.
plant
script -qec "$(printf '%q ' wine "$cli" "${organize[@]}")" "$root/typescript" >/dev/null
shown=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1b.//g' "$root/typescript" | tr -d '\r ')
case $shown in
  *"organize_files:"*"/$files"*) ;;
  *) echo "FAIL console-progress: no progress line in [$shown]"; failures=$((failures + 1)) ;;
esac
check console-moved "$files" "$(moved)"

# Ctrl+C once the first files moved: the command stops between two moves,
# prints what it moved and exits with 130; every file is there once.
plant
expected_contents=$(contents)
wine "$cli" "${organize[@]}" >"$root/out" 2>"$root/err" &
pid=$!
wait_for some_moved
kill -INT "$pid"
wait_for ended "$pid"
status=0
wait "$pid" || status=$?
pid=
check interrupted-status 130 "$status"
printed=$(strip <"$root/out")
check interrupted-result "$(moved)" "$printed"
[ "$printed" -lt "$files" ] 2>/dev/null || check interrupted-partial "fewer than $files" "$printed"
check interrupted-files "$expected_contents" "$(contents)"

# A session stopped the same way answers the call, then ends with 130; the
# next line is not run.
plant
mkfifo "$root/in"
wine "$cli" <"$root/in" >"$root/out" 2>"$root/err" &
pid=$!
exec 3>"$root/in"
printf '%s\n' '{"cmd":"organize_files","args":{"prefix":"◇","excluded":[]}}' >&3
wait_for some_moved
kill -INT "$pid"
printf '%s\n' '{"cmd":"undo_last_operation","args":{}}' >&3
wait_for ended "$pid"
exec 3>&-
status=0
wait "$pid" || status=$?
pid=
check session-status 130 "$status"
check session-answer "{\"ok\":$(moved)}" "$(strip <"$root/out")"
check session-files "$expected_contents" "$(contents)"

# Ctrl+C while a session waits for its next line: it ends at once with 130.
rm -f "$root/in"
mkfifo "$root/in"
wine "$cli" <"$root/in" >"$root/out" 2>"$root/err" &
pid=$!
exec 3>"$root/in"
printf '%s\n' '{"cmd":"get_organization_preview","args":{"prefix":"◇","excluded":[]}}' >&3
wait_for test -s "$root/out"
kill -INT "$pid"
wait_for ended "$pid"
exec 3>&-
status=0
wait "$pid" || status=$?
pid=
check idle-status 130 "$status"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "cli stop (wine): all checks passed"
