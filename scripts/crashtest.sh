#!/usr/bin/env bash
# Kills a program saving, editing and deleting receipts with SIGKILL N times (default 1000) and
# checks the database after every kill: integrity, unique numbers, every receipt with all its lines
# or none, every reported save present (tests/crash/CrashTest.cpp). Builds the harness in build/.
# On a violation the Data folder and the child's log are kept in build/crashtest-failure/.
#   scripts/crashtest.sh [N] [--seed S]
set -euo pipefail
cd "$(dirname "$0")/.."
trials=${1:-1000}
[ $# -gt 0 ] && shift
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$BUILD_DIR" -j2 --target qinghe-crashtest
exec "$BUILD_DIR/tests/crash/qinghe-crashtest" "$trials" --keep "$PWD/$BUILD_DIR/crashtest-failure" "$@"
