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
export HOME=$work XDG_CONFIG_HOME=$work/.config XDG_CACHE_HOME=$work/.cache
export XDG_DATA_HOME=$work/.local/share
unset DBUS_SESSION_BUS_ADDRESS

# Xvfb picks a free display and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if ! [ -s "$work/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
display=:$(tr -d '\n' <"$work/display")

DISPLAY=$display openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -e "$work/wm-ready" ] && break
  sleep 0.1
done
if ! [ -e "$work/wm-ready" ]; then
  echo "openbox did not start:" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

unset DISPLAY
TIDEX_TEST_DISPLAY=$display "$tests" "$@"
