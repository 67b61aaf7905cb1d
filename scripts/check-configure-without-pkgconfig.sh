#!/usr/bin/env bash
# Configures the project into a throwaway folder with pkg-config switched off, as on a Windows
# machine, and checks that every library outside Qt was found the other way (find_library or its
# CMake package). Configure only: nothing is built. Run by ctest (scripts.configureWithoutPkgConfig).
#   check-configure-without-pkgconfig.sh [cmake] [generator]
set -euo pipefail
CMAKE=${1:-cmake}
GENERATOR=${2:-}
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(mktemp -d)
trap 'rm -rf "$BUILD_DIR"' EXIT

args=(-S "$SOURCE_DIR" -B "$BUILD_DIR" -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DBUILD_TESTING=OFF)
[ -n "$GENERATOR" ] && args+=(-G "$GENERATOR")
if ! "$CMAKE" "${args[@]}" > "$BUILD_DIR/configure.log" 2>&1; then
  cat "$BUILD_DIR/configure.log"
  echo "FAIL: the project does not configure without pkg-config"
  exit 1
fi

status=0
for library in SODIUM XLSXWRITER LIBZIP QRENCODE SQLITE3; do
  line=$(grep -E "^-- $library: " "$BUILD_DIR/configure.log" || true)
  if [ -z "$line" ]; then
    echo "FAIL: $library was not found without pkg-config"
    status=1
  else
    echo "${line#-- }"
  fi
done
# (Debian's Qt still looks up its own xkbcommon with pkg-config; only our libraries count.)
if grep -qE '^pkgcfg_lib_(SODIUM|XLSXWRITER|LIBZIP|SQLITE3)_' "$BUILD_DIR/CMakeCache.txt"; then
  echo "FAIL: pkg-config found our libraries although it was switched off"
  status=1
fi
exit $status
