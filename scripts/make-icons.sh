#!/usr/bin/env bash
# Renders the program's icons from icons/icon.svg. The results are committed,
# so building does not need these tools (Debian: librsvg2-bin, icnsutils,
# icoutils).
#   icons/32x32.png       window and tray icon, 32 x 32 RGBA
#   icons/128x128.png     128 x 128
#   icons/128x128@2x.png  256 x 256
#   icons/icon.icns       macOS bundle icon
#   icons/icon.ico        Windows icon: PNG images of 32, 16, 24, 48, 64 and 256 pixels
set -euo pipefail
cd "$(dirname "$0")/../icons"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() {  # size output
  rsvg-convert --width "$1" --height "$1" --format png icon.svg --output "$2"
}

for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$work/$size.png"
done

cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png
png2icns icon.icns "$work/16.png" "$work/32.png" "$work/48.png" "$work/128.png" \
  "$work/256.png" "$work/512.png" >/dev/null
icotool --create --output icon.ico --raw="$work/32.png" --raw="$work/16.png" --raw="$work/24.png" \
  --raw="$work/48.png" --raw="$work/64.png" --raw="$work/256.png"
