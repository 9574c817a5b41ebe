#!/usr/bin/env bash
# Drives `tidex-cli watch` on a temporary HOME with real files: what arrives is
# organised, what was there stays, downloads wait for their final name, a
# signal ends it with 0, a Desktop that goes ends it with 1. The waits are
# bounded polls for an outcome, not timings.
set -euo pipefail
cli=$1
home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
desk=$home/Desktop
pid=
user_home=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$home" ${user_home:+"$user_home"}' EXIT
mkdir -p "$desk"

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
# Waits up to 15 s for the command ARGS to succeed.
wait_for() {
  for _ in $(seq 150); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
not_running() {
  ! kill -0 "$1" 2>/dev/null
}
# True once process $1 has its inotify descriptor: the watch is open.
watching() {
  ls -l "/proc/$1/fd" 2>/dev/null | grep -q inotify
}

set +e
out=$("$cli" watch '{"prefix":"◇","excluded":[],"settleMs":-1}' 2>&1); status=$?
set -e
check bad-settle "1 invalid args \`settleMs\` for command \`watch\`: invalid type: integer \`-1\`, expected milliseconds from 0 to 86400000" "$status $out"
set +e
out=$("$cli" watch 2>&1); status=$?
set -e
check missing-prefix "1 invalid args \`prefix\` for command \`watch\`: command watch missing required key prefix" "$status $out"

# A prefix that makes no folder name on the Desktop is refused at once, not
# at every arrival.
while IFS='|' read -r what args shown; do
  set +e
  out=$(timeout 5 "$cli" watch "$args" 2>&1); status=$?
  set -e
  check "$what" "1 invalid args \`prefix\` for command \`watch\`: invalid value: string $shown, expected a prefix of one folder name on the Desktop" "$status $out"
done <<'CASES'
prefix-up|{"prefix":"../x","excluded":[]}|"../x"
prefix-nul|{"prefix":"a\u0000b","excluded":[]}|"a\0b"
prefix-slash|{"prefix":"◇/","excluded":[]}|"◇/"
CASES

# The system's limits on inotify, lowered in a user namespace of the test's
# own (the limits there are its own): the error names the limit and its
# setting, not a full disk, and the watch ends with 1.
if unshare -U -r true 2>/dev/null; then
  while IFS='|' read -r what limit shown; do
    set +e
    out=$(unshare -U -r sh -c "echo 0 >/proc/sys/user/$limit && exec timeout 5 \"\$0\" watch '{\"prefix\":\"◇\",\"excluded\":[]}'" "$cli" 2>&1); status=$?
    set -e
    check "$what" "1 $shown" "$status $out"
  done <<'CASES'
instances|max_inotify_instances|The limit on inotify instances is reached (sysctl fs.inotify.max_user_instances) (os error 24)
watches|max_inotify_watches|The limit on inotify watches is reached (sysctl fs.inotify.max_user_watches) (os error 28)
CASES
else
  echo "note: no user namespace here; the inotify limits go untested"
fi

echo old >"$desk/there-before.txt"
"$cli" watch '{"prefix":"◇","excluded":[],"settleMs":200}' >"$home/out" 2>"$home/err" &
pid=$!
wait_for watching "$pid" || { echo "FAIL: no watch"; failures=$((failures + 1)); }

echo new >"$desk/new.txt"
wait_for test -f "$desk/◇TXT/new.txt" || { echo "FAIL new.txt not organised"; failures=$((failures + 1)); }
echo half >"$desk/film.mp4.crdownload"
sleep 1
check download-waits yes "$([ -f "$desk/film.mp4.crdownload" ] && echo yes)"
mv "$desk/film.mp4.crdownload" "$desk/film.mp4"
wait_for test -f "$desk/◇MP4/film.mp4" || { echo "FAIL film.mp4 not organised"; failures=$((failures + 1)); }
check stays old "$(cat "$desk/there-before.txt")"

kill -TERM "$pid"
set +e
wait "$pid"; status=$?
set -e
pid=
check term-status 0 "$status"
check batches '{"ok":1}
{"ok":1}' "$(cat "$home/out")"

# Arrivals the events tell only in part: a download in progress at the start
# whose partial file is renamed over its empty placeholder, a file made
# unnamed (O_TMPFILE) and linked in, and a file that was there renamed by
# the user, which stays.
: >"$desk/clip.webm"
echo half >"$desk/clip.webm.part"
echo mine >"$desk/draft.txt"
"$cli" watch '{"prefix":"◇","excluded":[],"settleMs":200}' >"$home/out" 2>"$home/err" &
pid=$!
wait_for watching "$pid" || { echo "FAIL: no watch"; failures=$((failures + 1)); }
echo whole >"$desk/clip.webm.part"
mv "$desk/clip.webm.part" "$desk/clip.webm"
mv "$desk/draft.txt" "$desk/final.txt"
python3 - "$desk" <<'PY'
import os, sys
fd = os.open(sys.argv[1], os.O_TMPFILE | os.O_WRONLY, 0o644)
os.write(fd, b"linked")
# A directory descriptor makes it linkat, which follows the descriptor's link.
root = os.open("/", os.O_RDONLY)
os.link(f"/proc/self/fd/{fd}", os.path.join(sys.argv[1], "linked.txt"), src_dir_fd=root,
        dst_dir_fd=root, follow_symlinks=True)
os.close(fd)
PY
wait_for test -f "$desk/◇WEBM/clip.webm" || { echo "FAIL clip.webm not organised once its download ended"; failures=$((failures + 1)); }
wait_for test -f "$desk/◇TXT/linked.txt" || { echo "FAIL linked.txt not organised"; failures=$((failures + 1)); }
check renamed-stays mine "$(cat "$desk/final.txt" 2>/dev/null)"
check download-whole whole "$(cat "$desk/◇WEBM/clip.webm" 2>/dev/null)"
kill -TERM "$pid"
wait "$pid" || true
pid=

# The watch is pinned to the Desktop it opened: another Desktop configured,
# or a linked Desktop pointed elsewhere, ends it with 1 before any batch
# acts, and nothing moves in either folder.
mkdir -p "$home/A" "$home/B" "$home/Docs" "$XDG_CONFIG_HOME"
echo mine >"$home/Docs/important.pdf"
echo mine >"$home/B/important.pdf"
xdg_before() { :; }
xdg_change() { echo 'XDG_DESKTOP_DIR="$HOME/Docs"' >"$XDG_CONFIG_HOME/user-dirs.dirs"; }
link_before() { mv "$desk" "$home/Desktop-real"; ln -s A "$desk"; }
link_change() { ln -sfn B "$desk"; }
while IFS='|' read -r what watched after told; do
  "${what}_before"
  "$cli" watch '{"prefix":"◇","excluded":[],"settleMs":200}' >"$home/out" 2>"$home/err" &
  pid=$!
  wait_for watching "$pid" || { echo "FAIL: no watch ($what)"; failures=$((failures + 1)); }
  "${what}_change"
  echo arrived >"$watched/important.pdf"
  status=running
  if wait_for not_running "$pid"; then
    set +e
    wait "$pid"; status=$?
    set -e
  else
    kill "$pid"; wait "$pid" || true
  fi
  pid=
  check "$what" "1 デスクトップが別のフォルダに変わったため監視をやめました: $told" "$status $(cat "$home/err")"
  check "$what-left" "arrived" "$(cat "$watched/important.pdf")"
  check "$what-other" "mine" "$(cat "$after/important.pdf")"
  rm -f "$watched/important.pdf" "$XDG_CONFIG_HOME/user-dirs.dirs"
done <<CASES
xdg|$desk|$home/Docs|$home/Docs
link|$home/A|$home/B|$desk
CASES
rm "$desk"
mv "$home/Desktop-real" "$desk"

# A Desktop that goes ends the watch with the error.
"$cli" watch '{"prefix":"◇","excluded":[]}' >"$home/out" 2>"$home/err" &
pid=$!
wait_for watching "$pid" || { echo "FAIL: no watch"; failures=$((failures + 1)); }
mv "$desk" "$home/Desktop-gone"
set +e
wait "$pid"; status=$?
set -e
pid=
check gone "1 デスクトップディレクトリが見つかりません" "$status $(cat "$home/err")"

# A read-only target, as a user who cannot write it: the file stays on the
# Desktop and pending, its failure is told once however often it is tried,
# and it moves once the target is writable again.
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
if "${as_user[@]}" true 2>/dev/null; then
  user_home=$(mktemp -d)
  chown 65534:65534 "$user_home" 2>/dev/null || true
  udesk=$user_home/Desktop
  "${as_user[@]}" mkdir -p "$udesk/◇TXT"
  chmod 555 "$udesk/◇TXT"
  HOME=$user_home XDG_CONFIG_HOME=$user_home/.config XDG_DATA_HOME=$user_home/.local/share \
    "${as_user[@]}" "$cli" watch '{"prefix":"◇","excluded":[],"settleMs":100}' >"$home/out" 2>"$home/err" &
  pid=$!
  wait_for watching "$pid" || { echo "FAIL: no watch as a user"; failures=$((failures + 1)); }
  "${as_user[@]}" sh -c "echo blocked >'$udesk/blocked.txt'"
  # Tried at about 0.1, 1.1, 3.1 and 7.1 s.
  sleep 4
  check read-only-stays blocked "$(cat "$udesk/blocked.txt" 2>/dev/null)"
  check told-once "$udesk/blocked.txt: Permission denied (os error 13)" "$(cat "$home/err")"
  chmod 755 "$udesk/◇TXT"
  wait_for test -f "$udesk/◇TXT/blocked.txt" || { echo "FAIL blocked.txt not moved once writable"; failures=$((failures + 1)); }
  kill -TERM "$pid"
  wait "$pid" || true
  pid=
  check retried-batch '{"ok":1}' "$(cat "$home/out")"
  rm -rf "$user_home"
else
  echo "note: cannot run as another user here; the read-only target goes untested"
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "cli watch: all checks passed"
