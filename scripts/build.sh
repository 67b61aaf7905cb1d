#!/usr/bin/env bash
# Configures (once) and builds the project in build/ (Release). Used by run.sh and test.sh.
# Arguments, when given, name the targets to build (run.sh builds the program alone); without
# them everything is built: the program, receipt-render, the tests and the benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  # Ninja when it is installed, else CMake's default generator
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release
fi
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$BUILD_DIR" -j2 "${targets[@]}"
