#!/usr/bin/env bash
# Runs the window manager's shell cases (TESTS, tidex-window-manager-tests)
# on an Xvfb display of their own with openbox as the window manager; the
# cases send their clicks and keys with xdotool. Every process here runs on
# a temporary HOME. Exits 77 (skipped) when one of the three is missing.
#   window_manager_test.sh TESTS [gtest options]
set -euo pipefail
tests=$1
shift
for tool in Xvfb openbox xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# wait_for NAME TEST FILE LOG: waits up to 10 s for `[ TEST FILE ]`, the sign
# that NAME has started; otherwise shows NAME's LOG and fails.
wait_for() {
  for _ in $(seq 100); do
    [ "$2" "$3" ] && return 0
    sleep 0.1
  done
  echo "$1 did not start:" >&2
  cat "$4" >&2
  exit 1
}
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_CACHE_HOME=$work/.cache
export XDG_DATA_HOME=$work/.local/share
unset DBUS_SESSION_BUS_ADDRESS

# Xvfb picks a free display and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for Xvfb -s "$work/display" "$work/xvfb.log"
display=:$(tr -d '\n' <"$work/display")

DISPLAY=$display openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for openbox -e "$work/wm-ready" "$work/openbox.log"

unset DISPLAY
TIDEX_TEST_DISPLAY=$display "$tests" "$@"
