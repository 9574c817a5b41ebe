#!/usr/bin/env bash
# tidex-cli while a command runs long: its progress line on a terminal (and
# nowhere else), and SIGINT stopping it between two moves. The command is
# held at its first rename by a preloaded library until the test lets it go.
#
#   cli_stop_test.sh CLI RENAME_GATE_LIBRARY
set -euo pipefail
cli=$1
gate_library=$2
home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
# The sanitizer build's runtime must come first among the preloaded ones.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
trap 'rm -rf "$home"' EXIT

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

readonly files=40
plant() {  # a fresh Desktop of $files text files, each with its own content
  rm -rf "$home/Desktop" "$home/gate"
  mkdir -p "$home/Desktop" "$home/gate"
  for i in $(seq 1 $files); do
    echo "file $i" >"$home/Desktop/f$i.txt"
  done
}
# Every file once: the contents of all files below the Desktop, sorted.
contents() { find "$home/Desktop" -type f -exec cat {} + | sort; }
wait_for() {  # wait_for PATH: until it exists (or 20 s)
  for _ in $(seq 1 2000); do
    [ -e "$1" ] && return 0
    sleep 0.01
  done
  return 1
}
organize=(organize_files '{"prefix":"◇","excluded":[]}')

# Standard error a file: no progress line however long the run.
plant
expected_contents=$(contents)
RENAME_GATE_DIR=$home/gate LD_PRELOAD=$gate_library \
  "$cli" "${organize[@]}" >"$home/out" 2>"$home/err" &
pid=$!
wait_for "$home/gate/entered"
sleep 0.7
touch "$home/gate/open"
status=0
wait $pid || status=$?
check pipe-status 0 "$status"
check pipe-result "$files" "$(cat "$home/out")"
check pipe-stderr "" "$(cat "$home/err")"

# On a terminal (script gives it one): the line, cleared before the result.
plant
( wait_for "$home/gate/entered" && sleep 0.7 && touch "$home/gate/open" ) &
RENAME_GATE_DIR=$home/gate LD_PRELOAD=$gate_library \
  script -qec "$(printf '%q ' "$cli" "${organize[@]}")" "$home/typescript" >/dev/null
wait
transcript=$(tr -d '\r' <"$home/typescript")
case $transcript in
  *"organize_files: "*" / $files"*) ;;
  *) echo "FAIL terminal-progress: no progress line in [$transcript]"; failures=$((failures + 1)) ;;
esac
# What the terminal shows last: the last line after its last carriage return.
last_line=$(grep -av '^Script ' "$home/typescript" | grep -av '^[[:space:]]*$' | tail -n 1 |
  sed 's/\r$//; s/.*\r//; s/\x1b\[K//g')
check terminal-result "$files" "$last_line"

# SIGINT while the first move is held: that move ends, nothing after it
# starts; the count printed is what moved, every file is there once, and
# the status is 130.
plant
RENAME_GATE_DIR=$home/gate LD_PRELOAD=$gate_library \
  "$cli" "${organize[@]}" >"$home/out" 2>"$home/err" &
pid=$!
wait_for "$home/gate/entered"
kill -INT $pid
sleep 0.2
touch "$home/gate/open"
status=0
wait $pid || status=$?
check interrupted-status 130 "$status"
check interrupted-result 1 "$(cat "$home/out")"
check interrupted-moved 1 "$(find "$home/Desktop/◇TXT" -type f | wc -l)"
check interrupted-files "$expected_contents" "$(contents)"

# A session stopped the same way answers the call, then ends with 130.
plant
printf '%s\n' '{"cmd":"organize_files","args":{"prefix":"◇","excluded":[]}}' \
  '{"cmd":"undo_last_operation","args":{}}' >"$home/session"
RENAME_GATE_DIR=$home/gate LD_PRELOAD=$gate_library "$cli" <"$home/session" >"$home/out" &
pid=$!
wait_for "$home/gate/entered"
kill -INT $pid
sleep 0.2
touch "$home/gate/open"
status=0
wait $pid || status=$?
check session-status 130 "$status"
check session-answer '{"ok":1}' "$(cat "$home/out")"
check session-files "$expected_contents" "$(contents)"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "cli stop: all checks passed"
