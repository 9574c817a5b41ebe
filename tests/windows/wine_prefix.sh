#!/usr/bin/env bash
# The wine prefix of the Windows suite: `start` makes a fresh one at
# $WINEPREFIX with a fresh $HOME, initialises it once and leaves a
# persistent wineserver running for the tests; `stop` ends every process of
# the prefix and removes both folders. Both refuse to work outside a folder
# named "wine" next to them, so that a wrong environment cannot remove a
# real prefix or home.
set -euo pipefail

action=${1:?usage: wine_prefix.sh start|stop}
: "${WINEPREFIX:?}" "${HOME:?}"
for folder in "$WINEPREFIX" "$HOME"; do
  if [ "$(basename "$(dirname "$folder")")" != wine ]; then
    echo "refusing to use $folder: not inside the suite's wine folder" >&2
    exit 1
  fi
done

stop_server() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
}

case $action in
  start)
    started=$SECONDS
    stop_server
    rm -rf "$WINEPREFIX" "$HOME"
    mkdir -p "$WINEPREFIX" "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    # The server outlives this script; it must not hold CTest's output.
    wineserver -p </dev/null >/dev/null 2>&1
    log=$(dirname "$WINEPREFIX")/wineboot.log
    if ! wineboot -i </dev/null >"$log" 2>&1; then
      cat "$log" >&2
      exit 1
    fi
    echo "wine prefix ready in $((SECONDS - started)) s: $WINEPREFIX"
    ;;
  stop)
    stop_server
    rm -rf "$WINEPREFIX" "$HOME"
    ;;
  *)
    echo "usage: wine_prefix.sh start|stop" >&2
    exit 2
    ;;
esac
