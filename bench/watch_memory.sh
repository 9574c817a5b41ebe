#!/usr/bin/env bash
# The resident memory of `tidex-cli watch` across waves of arrivals: each
# wave puts FILES files on the Desktop at once, waits until the watch has
# organised them all, reads the watch's VmRSS, and clears the targets for
# the next wave. The watch keeps no history, so the figure stays flat.
#
#   watch_memory.sh CLI [WAVES [FILES]]
set -euo pipefail
cli=$1
waves=${2:-4}
files=${3:-100000}
home=$(mktemp -d /tmp/tidex-watch-memory-XXXXXX)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
mkdir -p "$home/Desktop"
"$cli" watch '{"prefix":"◇","excluded":[],"settleMs":200}' >/dev/null 2>"$home/err" &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$home"' EXIT
sleep 0.5

rss() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }
# Files still standing directly on the Desktop.
loose() { find "$home/Desktop" -maxdepth 1 -type f | wc -l; }

printf '%-6s %-10s %10s\n' wave moved "RSS MiB"
printf '%-6s %-10s %10s\n' 0 0 "$(rss)"
for wave in $(seq 1 "$waves"); do
  (cd "$home/Desktop" && seq -f "IMG_%06g_w$wave.jpg" 1 "$files" | xargs touch)
  for _ in $(seq 1 600); do
    [ "$(loose)" -eq 0 ] && break
    sleep 0.5
  done
  printf '%-6s %-10s %10s\n' "$wave" "$((wave * files))" "$(rss)"
  rm -rf "$home/Desktop/"◇*
  sleep 0.5
done
