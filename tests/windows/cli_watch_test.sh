#!/usr/bin/env bash
# `tidex-cli.exe watch` under wine on a Desktop that the prefix's registry
# value names: what arrives is organised and what was there stays; a file
# that a Windows process holds open for writing waits until it is closed;
# downloads and lock files are never moved; a burst comes in few batches;
# exclusions and taken names (in any case) are kept; Ctrl+C ends it with 0;
# a Desktop that goes ends it with 1. The waits are bounded polls for an
# outcome, not timings.
#
#   cli_watch_test.sh CLI.exe CONSOLE_HELPER.exe
set -euo pipefail
cli=$1
helper=$2
trap 'echo "FAIL: line $LINENO exited with $?" >&2' ERR
here=$(dirname "$0")
# shellcheck source=wine_desktop.sh
. "$here/wine_desktop.sh"

# Inside the suite's temporary HOME, never the real one.
root=$(mktemp -d "$HOME/watch-test.XXXXXX")
desk=$root/Desktop
mkdir -p "$desk"
set_wine_desktop "$desk"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  reset_wine_desktop
  rm -rf "$root"
}
trap cleanup EXIT
win_desk=$(windows_path "$desk")
settle='"settleMs":200'

failures=0
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    fail "$1: expected [$2], got [$3]"
  fi
}
# Waits up to 60 s for the command ARGS to succeed.
wait_for() {
  for _ in $(seq 600); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
# The names in a folder, sorted, on one line.
names() {
  (cd "$1" && LC_ALL=C ls -A | tr '\n' ' ' | sed 's/ $//')
}
ended() { ! kill -0 "$1" 2>/dev/null; }
count_files() { find "$1" -type f 2>/dev/null | wc -l; }
# Starts a watch with ARGS_JSON, its output in $root/out and $root/err, its
# process in $watch; returns once it is watching: a file made every tenth of
# a second (ready-N.txt, which were there before the watch opened stay, and
# are removed) is organised.
start_watch() {
  wine "$cli" watch "$1" >"$root/out" 2>"$root/err" &
  watch=$!
  pids+=("$watch")
  local i
  for i in $(seq 600); do
    echo ready >"$desk/ready-$i.txt"
    if compgen -G "$desk/◇TXT/ready-*.txt" >/dev/null; then
      break
    fi
    sleep 0.1
  done
  [ "$i" -lt 600 ] || fail "start: the watch organised nothing"
  # The batches of the last ones, then what stayed (there before the watch).
  sleep 1
  rm -f "$desk"/ready-*.txt "$desk"/◇TXT/ready-*.txt
  : >"$root/out"
}
# Its standard error without CRs and without wine's own notes ("wine: ...").
watch_errors() { tr -d '\r' <"$root/err" | grep -v '^wine: ' || true; }
# Ends the watch with SIGINT, which wine hands to the program as the
# console's Ctrl+C; sets $status.
stop_watch() {
  kill -INT "$watch"
  wait_for ended "$watch" || fail "stop: the watch did not end"
  status=0
  wait "$watch" || status=$?
}

# Bad arguments: the message and 1, before anything is watched.
bad_args=(
  "{\"prefix\":\"◇\",\"excluded\":[],\"settleMs\":-1}|1 invalid args \`settleMs\` for command \`watch\`: invalid type: integer \`-1\`, expected milliseconds from 0 to 86400000"
  "{}|1 invalid args \`prefix\` for command \`watch\`: command watch missing required key prefix"
  "[1]|1 invalid args \`prefix\` for command \`watch\`: command watch missing required key prefix"
  "{\"prefix\":\"◇\\\\\",\"excluded\":[]}|1 invalid args \`prefix\` for command \`watch\`: invalid value: string \"◇\\\\\", expected a prefix of one folder name on the Desktop"
  "{\"prefix\":\"a:b\",\"excluded\":[]}|1 invalid args \`prefix\` for command \`watch\`: invalid value: string \"a:b\", expected a prefix of one folder name on the Desktop"
)
for row in "${bad_args[@]}"; do
  status=0
  out=$(wine "$cli" watch "${row%%|*}" 2>&1) || status=$?
  check "bad-args ${row%%|*}" "${row#*|}" "$status ${out//$'\r'/}"
done

# What was there stays; what arrives goes; a download waits for its final
# name; lock files and Word's owner files are never moved.
echo old >"$desk/there-before.txt"
echo half >"$desk/film.mp4.crdownload"
start_watch "{\"prefix\":\"◇\",\"excluded\":[],$settle}"
echo new >"$desk/new.txt"
echo lock >"$desk/.~lock.sheet.ods#"
echo owner >"$desk/~\$report.docx"
echo tmp >"$desk/setup.tmp"
wait_for test -f "$desk/◇TXT/new.txt" || fail "new.txt not organised"
sleep 1
check download-waits half "$(cat "$desk/film.mp4.crdownload")"
mv "$desk/film.mp4.crdownload" "$desk/film.mp4"
wait_for test -f "$desk/◇MP4/film.mp4" || fail "film.mp4 not organised"
sleep 1
check stays "$(printf '%s\n' '.~lock.sheet.ods#' 'setup.tmp' 'there-before.txt' '~$report.docx' '◇MP4' '◇TXT')" \
  "$(cd "$desk" && LC_ALL=C ls -A)"
check there-before old "$(cat "$desk/there-before.txt")"

# A file that a Windows process holds open for writing stays while it is
# held, whatever the settle period, and moves whole once it is closed.
wine "$helper" hold "$win_desk\\held.pdf" "$(windows_path "$root/release")" &
holder=$!
pids+=("$holder")
wait_for test -s "$desk/held.pdf" || fail "the holder wrote nothing"
sleep 1.5
check held-stays "first part" "$(cat "$desk/held.pdf" 2>/dev/null)"
: >"$root/release"
wait "$holder" || fail "the holder failed"
wait_for test -f "$desk/◇PDF/held.pdf" || fail "held.pdf not organised once closed"
check held-whole "first part
second part" "$(tr -d '\r' <"$desk/◇PDF/held.pdf" 2>/dev/null)"

# A taken name gets a time suffix, in any case of the name; both files stay.
echo second >"$desk/NEW.TXT"
wait_for test ! -e "$desk/NEW.TXT" || fail "NEW.TXT not organised"
check collision-first new "$(cat "$desk/◇TXT/new.txt")"
suffixed=$(cd "$desk/◇TXT" && ls | grep -iE '^NEW_[0-9]{13}\.txt$' || true)
check collision-suffixed second "$(cat "$desk/◇TXT/$suffixed" 2>/dev/null)"

# A burst of 3,000 files: every one organised, in a few batches.
before=$(wc -l <"$root/out")
started=$(date +%s%N)
for i in $(seq 1 3000); do
  : >"$desk/burst-$i.log"
done
written_ms=$((($(date +%s%N) - started) / 1000000))
burst_done() { [ "$(count_files "$desk/◇LOG")" -eq 3000 ]; }
wait_for burst_done || fail "burst: $(count_files "$desk/◇LOG") of 3000 organised"
sleep 0.5
batches=$(($(wc -l <"$root/out") - before))
moved=$(($(tail -n "$batches" "$root/out" | tr -d '\r' | sed 's/{"ok":\([0-9]*\)}/\1/' | paste -sd+)+0))
check burst-moved 3000 "$moved"
# While arrivals keep coming a batch is due every two settle periods (400
# ms): a machine slow to write the files sees more batches, never more.
allowed=$((written_ms / 400 + 3))
[ "$allowed" -ge 10 ] || allowed=10
[ "$batches" -le "$allowed" ] || fail "burst: $batches batches for files written in $written_ms ms"
echo "burst of 3000 (written in $written_ms ms) in $batches batches"

stop_watch
check ctrl-c-status 0 "$status"
check ctrl-c-stderr "" "$(watch_errors)"

# Exclusions: the excluded path (with "\") stays.
rm -rf "${desk:?}"/*
excluded="[\"${win_desk//\\/\\\\}\\\\keep.txt\"]"
start_watch "{\"prefix\":\"◇\",\"excluded\":$excluded,$settle}"
echo keep >"$desk/keep.txt"
echo other >"$desk/other.txt"
wait_for test -f "$desk/◇TXT/other.txt" || fail "other.txt not organised"
sleep 1
check excluded-stays keep "$(cat "$desk/keep.txt" 2>/dev/null)"
stop_watch
check excluded-status 0 "$status"

# Ctrl+Break through a console of the helper's: where the system sends it
# (wine does not), the watch ends with 0.
rm -f "$root/ready"
wine "$helper" ctrl-break "$(windows_path "$root/ready")" "$cli" watch \
  "{\"prefix\":\"◇\",\"excluded\":[],$settle}" >"$root/out" 2>"$root/err" &
breaker=$!
pids+=("$breaker")
sleep 1
: >"$root/ready"
status=0
wait "$breaker" || status=$?
if [ "$status" -eq 77 ]; then
  echo "skipped ctrl-break: $(tr -d '\r' <"$root/err")"
else
  check ctrl-break-status 0 "$status"
fi

# A Desktop that goes ends the watch with the message and 1: renamed away,
# or deleted.
for how in renamed deleted; do
  rm -rf "$desk" "$root/Desktop-gone"
  mkdir -p "$desk"
  start_watch "{\"prefix\":\"◇\",\"excluded\":[],$settle}"
  if [ "$how" = renamed ]; then
    mv "$desk" "$root/Desktop-gone"
  else
    rm -rf "$desk"
  fi
  wait_for ended "$watch" || fail "gone-$how: the watch did not end"
  status=0
  wait "$watch" || status=$?
  check "gone-$how" "1 デスクトップディレクトリが見つかりません" "$status $(watch_errors)"
done

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "cli watch (wine): all checks passed"
