#!/usr/bin/env bash
# tidex-cli run by an unprivileged user whose Desktop holds, at a target
# folder's name, a link to another user's world-writable folder, a link to
# the user's own login-script folder, or a folder of another user: every
# moving command, and the watch, refuses it, says which, and hands nothing
# over. Needs root to make the other user's folders and to drop to nobody
# (skipped with 77 otherwise).
#
#   cli_links_test.sh CLI
set -euo pipefail
cli=$1
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "skipped: needs root and setpriv to act as another user"
  exit 77
fi
base=$(mktemp -d)
chmod 755 "$base"
trap 'kill "${watch_pid:-}" 2>/dev/null || true; rm -rf "$base"' EXIT
home=$base/home
victim=$base/victim  # root's folder that anyone may write to
mkdir -p "$home" "$victim"
chmod 1777 "$victim"

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
# The command prefix that runs a program as user nobody on the test's HOME.
# A command, not a function: a job started with it is the program itself, so
# `kill` reaches it (a function's job would be a subshell, and killing that
# would leave the program running).
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  LANG=C.UTF-8 LC_ALL=C.UTF-8)
# A fresh Desktop of nobody's with ENTRY (a file, or a folder when it ends
# in "/": notes/ holds a memo, any other a file of no category) and, at
# TARGET, what KIND says.
plant() {  # plant ENTRY TARGET KIND
  rm -rf "$home" "${victim:?}"/*
  mkdir -p "$home/Desktop" "$home/.config/autostart"
  case $1 in
    notes/) mkdir "$home/Desktop/$1" && echo memo >"$home/Desktop/$1/a.txt" ;;
    */) mkdir "$home/Desktop/$1" && echo inside >"$home/Desktop/$1/readme" ;;
    *) echo content >"$home/Desktop/$1" ;;
  esac
  chown -R 65534:65534 "$home"
  case $3 in
    link-out) ln -s "$victim" "$home/Desktop/$2" ;;
    link-autostart) ln -s ../.config/autostart "$home/Desktop/$2" ;;
    foreign) mkdir "$home/Desktop/$2" && chmod 1777 "$home/Desktop/$2" ;;
  esac
  # The link itself is nobody's, as if nobody had unpacked it.
  [ -L "$home/Desktop/$2" ] && chown -h 65534:65534 "$home/Desktop/$2"
  return 0
}
today=▶$(date +%y%m%d)-work
organize='{"prefix":"◇","excluded":[]}'
today_args='{"todayPrefix":"▶","folderName":"work","excluded":[]}'
classify='{"prefix":"◇","excluded":[],"rules":[{"name":"Memo","extensions":["txt"]}]}'

# name entry target kind command args reason
cases=(
  "pdf-to-shared a.pdf ◇PDF link-out organize_files $organize リンクです"
  "script-to-autostart run.sh ◇SH link-autostart organize_files $organize リンクです"
  "no-extension-to-shared authorized_keys ◇NO_EXTENSION link-out organize_files $organize リンクです"
  "foreign-pdf-folder a.pdf ◇PDF foreign organize_files $organize 別のユーザーのフォルダです"
  "today-to-shared a.txt $today link-out organize_today_files $today_args リンクです"
  "no-category-to-shared plain/ ◇NoCategories link-out classify_folders $classify リンクです"
  "category-to-shared notes/ ◇Memo link-out classify_folders $classify リンクです"
)
for entry in "${cases[@]}"; do
  read -r name file target kind command args reason <<<"$entry"
  plant "$file" "$target" "$kind"
  status=0
  "${as_nobody[@]}" "$cli" "$command" "$args" >"$base/out" 2>"$base/err" || status=$?
  check "$name-status" 1 "$status"
  check "$name-error" "移動先にできません: $home/Desktop/$target（$reason）" "$(cat "$base/err")"
  check "$name-victim" "" "$(ls -A "$victim")"
  check "$name-autostart" "" "$(ls -A "$home/.config/autostart")"
  check "$name-stays" yes "$([ -e "$home/Desktop/${file%/}" ] && echo yes)"
done

# The watch: a PDF that arrives while ◇PDF links to the shared folder is
# refused and stays; the watch goes on.
plant old.txt ◇PDF link-out
"${as_nobody[@]}" "$cli" watch '{"prefix":"◇","excluded":[],"settleMs":100}' >"$base/out" 2>"$base/err" &
watch_pid=$!
# Written once the watch has its inotify descriptor, so that it arrives.
for _ in $(seq 1 100); do
  ls -l "/proc/$watch_pid/fd" 2>/dev/null | grep -q inotify && break
  sleep 0.05
done
setpriv --reuid=65534 --regid=65534 --clear-groups sh -c "echo pdf >'$home/Desktop/new.pdf'"
for _ in $(seq 1 50); do
  [ -s "$base/err" ] && break
  sleep 0.1
done
kill "$watch_pid"
wait "$watch_pid" || true
# The failure names the file that stays, then why.
check watch-error "$home/Desktop/new.pdf: 移動先にできません: $home/Desktop/◇PDF（リンクです）" "$(head -n 1 "$base/err")"
check watch-victim "" "$(ls -A "$victim")"
check watch-stays pdf "$(cat "$home/Desktop/new.pdf")"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "cli links: all checks passed"
