#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests nor the benchmark) in Release and
# starts it.
# On first start the program creates its Data folder with defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh qinghe-receipts
BUILD_DIR=${BUILD_DIR:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): starting the program on a virtual display with xvfb-run."
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$BUILD_DIR/qinghe-receipts"
fi
exec "$BUILD_DIR/qinghe-receipts"
