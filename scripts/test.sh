#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test offscreen.
#   scripts/test.sh [--sanitize] [ctest arguments]
# --sanitize: the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (QINGHE_SANITIZE=ON) in build-sanitize; any sanitizer report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if [ "${1:-}" = "--sanitize" ]; then
  shift
  BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize}
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQINGHE_SANITIZE=ON
  fi
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_init_order=1:check_initialization_order=1:detect_stack_use_after_return=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/cmake/lsan.supp:print_suppressions=0}
fi
export BUILD_DIR=${BUILD_DIR:-build}
scripts/build.sh
cd "$BUILD_DIR"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@"
