#!/usr/bin/env bash
# Root started with a HOME that another user (65534) owns, as after
# `sudo -E PROGRAM`: the program refuses with its message and exit status 3,
# before it reads or writes anything there.
#
#   foreign_home_test.sh PROGRAM ARGS...
set -euo pipefail
if [ "$(id -u)" != 0 ]; then
  echo "only root is refused; skipped"
  exit 0
fi
program=$1
shift
name=$(basename "$program")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Desktop" "$home/.config" "$home/.local/share"
: >"$home/Desktop/a.pdf"
chown -R 65534:65534 "$home"
# Every entry with its kind, size, mode and modification time, before and after.
snapshot() { find "$home" -printf '%p %y %s %m %T@\n' | sort; }
before=$(snapshot)
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
set +e
err=$(HOME=$home QT_QPA_PLATFORM=offscreen "$program" "$@" 2>&1 >/dev/null)
status=$?
set -e
failures=0
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}
[ "$status" = 3 ] || fail "exit status: expected 3, got $status"
case $err in
  "$name: running as root with the home folder $home, but $home belongs to user 65534"*) ;;
  *) fail "message: [$err]" ;;
esac
[ -e "$home/Desktop/a.pdf" ] || fail "the Desktop's file moved"
after=$(snapshot)
[ "$before" = "$after" ] ||
  fail "changed the home: $(diff <(echo "$before") <(echo "$after") | sed -n 's/^[<>] //p' | head -5)"
[ "$failures" = 0 ] && echo "ok"
exit "$failures"
