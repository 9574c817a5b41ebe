#!/usr/bin/env bash
# Drives tidex-cli as a script would, in one-shot and session mode, on a
# temporary HOME.
set -euo pipefail
cli=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
mkdir -p "$home/Desktop/site"
: >"$home/Desktop/a.pdf"
: >"$home/Desktop/site/index.html"
failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

check preview '[{"filename":"a.pdf","target_dir":"◇PDF"}]' \
  "$("$cli" get_organization_preview '{"prefix":"◇","excluded":[]}')"

set +e
out=$("$cli" organize_files '{}' 2>&1 >/dev/null); status=$?
set -e
check missing-key-status 1 "$status"
check missing-key-text \
  'invalid args `prefix` for command `organize_files`: command organize_files missing required key prefix' "$out"

set +e
out=$("$cli" nope 2>&1); status=$?
set -e
check unknown-status 1 "$status"
check unknown-text 'Command nope not found' "$out"

# One-shot calls share no history.
set +e
out=$("$cli" undo_last_operation 2>&1); status=$?
set -e
check empty-history "1 元に戻す履歴がありません。" "$status $out"

session=$(printf '%s\n' \
  '{"cmd":"organize_files","args":{"prefix":"◇","excluded":[]}}' \
  'not json' \
  '{"cmd":"classify_folders","args":{"prefix":"◇","excluded":[],"rules":[{"name":"Web","extensions":["html"]}]}}' \
  '{"cmd":"undo_last_operation"}' \
  '{"cmd":"undo_last_operation","args":{}}' \
  '{"cmd":"undo_last_operation","args":{}}' | "$cli")
expected='{"ok":1}
{"error":"expected a JSON object {\"cmd\": NAME, \"args\": {...}}"}
{"ok":1}
{"ok":1}
{"ok":1}
{"error":"元に戻す履歴がありません。"}'
check session "$expected" "$session"
check restored "a.pdf site ◇PDF ◇Web" "$(cd "$home/Desktop" && echo *)"

# Input nested too deep is refused, and the session goes on.
nest() {  # nest LEVELS: that many arrays, one inside the other
  head -c "$1" /dev/zero | tr '\0' '['
  head -c "$1" /dev/zero | tr '\0' ']'
}
: >"$home/Desktop/b.pdf"
session=$( {
  printf '{"cmd":"organize_files","args":%s}\n' "$(nest 200000)"
  printf '{"cmd":"organize_files","args":{"prefix":"◇","excluded":[],"x":%s}}\n' "$(nest 128)"
  printf '{"cmd":"organize_files","args":{"prefix":"◇","excluded":[],"x":%s}}\n' "$(nest 127)"
  printf '{"cmd":"undo_last_operation","args":{"x":%s}}\n' "$(nest 127)"
} | "$cli")
expected='{"error":"recursion limit exceeded"}
{"error":"recursion limit exceeded"}
{"ok":2}
{"ok":2}'
check deep-session "$expected" "$session"
check deep-session-desktop "a.pdf b.pdf site ◇PDF ◇Web" "$(cd "$home/Desktop" && echo *)"
set +e
out=$("$cli" delete_new_folders "{\"excluded\":$(nest 60000)}" 2>&1); status=$?
set -e
check deep-one-shot "1 invalid args \`excluded\` for command \`delete_new_folders\`: recursion limit exceeded" \
  "$status $out"
set +e
out=$("$cli" delete_new_folders "{\"excluded\":[],\"x\":$(nest 127)}" 2>&1); status=$?
set -e
check deep-one-shot-limit "0 0" "$status $out"

"$cli" --help | grep -q 'Usage: tidex-cli' || { echo "FAIL help"; failures=$((failures + 1)); }

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "cli: all checks passed"
