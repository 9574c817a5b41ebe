#!/usr/bin/env bash
# The page's table of calls names the same commands as the program's table,
# each with the same argument keys, so that the two cannot drift apart.
#
#   page_commands_test.sh PRINTER COMMANDS_TS
#
# PRINTER prints the program's table (one line each: NAME KEY...).
# COMMANDS_TS is ui/src/lib/commands.ts; its interface `Commands` holds one
# call a line:
#   NAME: { args: { KEY: TYPE; KEY: TYPE }; result: TYPE };
#   NAME: { args: NoArguments; result: TYPE };
set -euo pipefail
printer=$1
commands_ts=$2

# Each line as NAME KEY..., the keys sorted (their order means nothing to
# the page), the lines sorted by name.
normalise() {
  while read -r name keys; do
    printf '%s' "$name"
    # shellcheck disable=SC2086
    [ -n "$keys" ] && printf ' %s' $(printf '%s\n' $keys | sort)
    printf '\n'
  done | sort
}

program=$("$printer" | normalise)
page_lines=$(awk '
  /^export interface Commands \{/ { inside = 1; next }
  inside && /^\}/ { inside = 0; next }
  !inside { next }
  /^ *(\/\/|$)/ { next }
  {
    line = $0
    if (!match(line, /^ *[a-z_]+: \{ args: /)) { print "UNREADABLE " line; next }
    name = line; sub(/^ */, "", name); sub(/:.*/, "", name)
    args = line; sub(/^ *[a-z_]+: \{ args: /, "", args); sub(/; result: .*$/, "", args)
    out = name
    if (args != "NoArguments") {
      if (args !~ /^\{ .* \}$/) { print "UNREADABLE " line; next }
      sub(/^\{ /, "", args); sub(/ \}$/, "", args)
      n = split(args, fields, /; */)
      for (i = 1; i <= n; i++) {
        key = fields[i]; sub(/:.*/, "", key)
        out = out " " key
      }
    }
    print out
  }' "$commands_ts")

if grep -q '^UNREADABLE' <<<"$page_lines"; then
  echo "lines of interface Commands in $commands_ts not in the form NAME: { args: ...; result: ... }:" >&2
  grep '^UNREADABLE' <<<"$page_lines" | sed 's/^UNREADABLE //' >&2
  exit 1
fi
page=$(normalise <<<"$page_lines")
if [ -z "$page" ]; then
  echo "no interface Commands found in $commands_ts" >&2
  exit 1
fi
if [ "$program" != "$page" ]; then
  echo "the page's commands ($commands_ts) differ from the program's table:" >&2
  diff <(printf '%s\n' "$program") <(printf '%s\n' "$page") | sed 's/^</program:/; s/^>/page:   /' >&2
  exit 1
fi
echo "ok: $(wc -l <<<"$program") commands agree"
