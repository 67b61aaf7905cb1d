#!/usr/bin/env bash
# Renders the PNG sizes of the icon from qinghe-receipts.svg (needs rsvg-convert, Debian's
# librsvg2-bin). Run after changing the SVG and commit the PNGs with it.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" qinghe-receipts.svg -o "qinghe-receipts-$size.png"
done
