#!/usr/bin/env bash
# Builds the Debian package qinghe-receipts_<version>_amd64.deb: a Release build without the tests
# in build-package/ (or $BUILD_DIR), then CPack. Prints the package's path on the last line.
# Install it with: apt-get install ./qinghe-receipts_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export BUILD_DIR=${BUILD_DIR:-build-package}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
fi
cmake --build "$BUILD_DIR" -j2 --target qinghe-receipts receipt-render qinghe_packaging_files
rm -f "$BUILD_DIR"/package/*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
ls "$PWD/$BUILD_DIR"/package/*.deb
