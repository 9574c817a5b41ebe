#!/usr/bin/env bash
# Files deleted on the real file system while tidex-cli moves them: each
# command is held at its first rename by a preloaded library, half the
# entries are deleted meanwhile, then it goes on. It must pass over what is
# gone, print the number it moved, and the session's undo must put exactly
# those back.
#
#   cli_vanish_test.sh CLI RENAME_GATE_LIBRARY
set -euo pipefail
cli=$1
gate_library=$2
home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
trap 'rm -rf "$home"' EXIT

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
wait_for() {
  for _ in $(seq 1 2000); do
    [ -e "$1" ] && return 0
    sleep 0.01
  done
  return 1
}

readonly entries=40
# Entries e1 .. e40: files, or folders holding a file for classify.
plant() {
  rm -rf "$home/Desktop" "$home/gate"
  mkdir -p "$home/Desktop" "$home/gate"
  for i in $(seq 1 $entries); do
    if [ "$1" = folders ]; then
      mkdir "$home/Desktop/e$i" && echo "e$i" >"$home/Desktop/e$i/a.txt"
    else
      echo "e$i" >"$home/Desktop/e$i.txt"
    fi
  done
}
contents() { find "$home/Desktop" -type f -exec cat {} + | sort; }

run_case() {  # run_case NAME KIND COMMAND ARGS
  local name=$1 kind=$2 command=$3 args=$4
  plant "$kind"
  printf '%s\n' "{\"cmd\":\"$command\",\"args\":$args}" '{"cmd":"undo_last_operation","args":{}}' \
    >"$home/session"
  RENAME_GATE_DIR=$home/gate LD_PRELOAD=$gate_library "$cli" <"$home/session" \
    >"$home/out" 2>"$home/err" &
  local pid=$!
  wait_for "$home/gate/entered"
  # Every even entry goes away while the first move is held.
  for i in $(seq 2 2 $entries); do
    rm -rf "$home/Desktop/e$i" "$home/Desktop/e$i.txt"
  done
  local remaining
  remaining=$(contents)
  touch "$home/gate/open"
  local status=0
  wait $pid || status=$?
  local moved=$((entries / 2))
  check "$name-status" 0 "$status"
  check "$name-answers" "{\"ok\":$moved}
{\"ok\":$moved}" "$(cat "$home/out")"
  check "$name-stderr" "" "$(cat "$home/err")"
  check "$name-contents" "$remaining" "$(contents)"
  check "$name-back" "$moved" "$(find "$home/Desktop" -maxdepth 1 -name 'e*' | wc -l)"
}

run_case organize files organize_files '{"prefix":"◇","excluded":[]}'
run_case today files organize_today_files '{"todayPrefix":"▶","folderName":"work","excluded":[]}'
run_case classify folders classify_folders '{"prefix":"◇","excluded":[],"rules":[]}'

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "cli vanish: all checks passed"
