#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the committed icons from resources/korvane.svg, the one drawing: korvane.png (the
# window's own icon, in the program's resources) and korvane.ico (the Windows executable's and
# installer's: 16, 32 and 48 px as bitmaps, which every Windows icon reader takes, 256 px as
# PNG). Run it after changing the SVG and commit the results; the Debian package's hicolor icons
# are rendered from the SVG as it builds (cmake/Packaging.cmake). Needs rsvg-convert and icotool
# (Debian's librsvg2-bin and icoutils).
set -euo pipefail
cd "$(dirname "$0")/../resources"

for tool in rsvg-convert icotool; do
  command -v "$tool" >/dev/null || { echo "render-icons: no $tool (apt-get install librsvg2-bin icoutils)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 32 48 64 256; do
  rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" korvane.svg
done
cp "$work/64.png" korvane.png
icotool --create --output=korvane.ico "$work/16.png" "$work/32.png" "$work/48.png" --raw="$work/256.png"
echo "render-icons: resources/korvane.png and resources/korvane.ico from resources/korvane.svg"
