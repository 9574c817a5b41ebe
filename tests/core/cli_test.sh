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

"$cli" --help | grep -q 'Usage: tidex-cli' || { echo "FAIL help"; failures=$((failures + 1)); }

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "cli: all checks passed"
