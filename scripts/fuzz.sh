#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/ with clang (ASan + UBSan) in build-fuzz and runs each one
# for SECONDS (default 60), two at a time, from its seed corpus fuzz/<name>/corpus. New inputs
# collect in build-fuzz/corpus/<name>. A crash, a sanitizer report or a failed property fails the
# run and leaves the input in build-fuzz/artifacts/<name>/ (crash-*, leak-*, timeout-*, oom-*);
# replay it with: build-fuzz/fuzz/fuzz_<name> build-fuzz/artifacts/<name>/crash-…
#   scripts/fuzz.sh [SECONDS] [name …]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(settings template expression number)
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}

scripts/deps.sh
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQINGHE_FUZZ=ON -DBUILD_TESTING=OFF
fi
cmake --build "$BUILD_DIR" -j2 --target "${names[@]/#/fuzz_}"

# Runs one fuzzer; its output goes to $BUILD_DIR/fuzz_<name>.log.
run() {
  local name=$1
  local corpus=$BUILD_DIR/corpus/$name artifacts=$BUILD_DIR/artifacts/$name
  mkdir -p "$corpus" "$artifacts"
  local dict=()
  [ -f "fuzz/$name/$name.dict" ] && dict=("-dict=fuzz/$name/$name.dict")
  "$BUILD_DIR/fuzz/fuzz_$name" "$corpus" "fuzz/$name/corpus" "${dict[@]}" -max_total_time="$seconds" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 </dev/null >"$BUILD_DIR/fuzz_$name.log" 2>&1
}

failed=()
for ((i = 0; i < ${#names[@]}; i += 2)); do
  pids=()
  for name in "${names[@]:i:2}"; do
    run "$name" &
    pids+=("$!")
  done
  j=0
  for name in "${names[@]:i:2}"; do
    if ! wait "${pids[j]}"; then
      failed+=("$name")
    fi
    j=$((j + 1))
  done
done

for name in "${names[@]}"; do
  log=$BUILD_DIR/fuzz_$name.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [[ " ${failed[*]} " == *" $name "* ]]; then
    echo "fuzz_$name: FAILED after ${runs:-?} runs"
    grep -E -A 12 'property failed|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error' "$log" | head -n 40 || tail -n 40 "$log"
    grep -E 'Test unit written to' "$log" || true
  else
    echo "fuzz_$name: ${runs:-?} runs in $seconds s, no crash"
  fi
done
[ ${#failed[@]} -eq 0 ]
