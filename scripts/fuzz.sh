#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (build-fuzz/) and runs each
# of them for SECONDS seconds (default 60), all at once. The
# committed seeds in fuzz/corpus/ are only read; what a run discovers goes to
# build-fuzz/corpus/, so later runs on this machine start from there. A crash,
# a broken rule, a leak, a timeout or running out of memory fails the script
# and leaves the input that caused it in build-fuzz/crashes/.
#
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: $0 [SECONDS]  (a whole number of seconds, at least 1)" >&2
  exit 2
fi

bash scripts/setup.sh

build=build-fuzz
# RelWithDebInfo without -DNDEBUG: optimised, but the index checks of the
# game's tables and every other assert stay on.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" \
  -DTAVIK_FUZZ=ON -DBUILD_TESTING=OFF -DTAVIK_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target program_loader_fuzzer cycle_fuzzer cli_fuzzer source_assembler_fuzzer

mkdir -p "$build/logs" "$build/crashes"

# run NAME SEEDS MAX_LEN [EXTRA OPTIONS...]: one fuzzer in the background,
# its output in build-fuzz/logs/NAME.log. The working corpus comes before the
# committed seeds in fuzz/corpus/SEEDS, so that libFuzzer writes only there.
pids=()
run() {
  local name=$1 seeds=$2 max_len=$3
  shift 3
  mkdir -p "$build/corpus/$name"
  ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$name" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" "$@" \
    "$build/corpus/$name" "fuzz/corpus/$seeds" \
    >"$build/logs/$name.log" 2>&1 &
  pids+=($!)
}

names=(program_loader_fuzzer cycle_fuzzer cli_fuzzer source_assembler_fuzzer)
echo "Fuzzing for $seconds s: ${names[*]}, side by side"
# Programs up to two of the readers' 64 KiB chunks, so that long lines, many
# lines and the chunk boundary are in reach (the fuzzer's own mutator
# repeats lines to get there).
run program_loader_fuzzer programs 131072 -dict=fuzz/programs.dict
run cycle_fuzzer cycle 4096
run cli_fuzzer cli 4096
# Sources of up to a few hundred lines: labels, comments, .raw, more than
# 100 instructions.
run source_assembler_fuzzer sources 16384 -dict=fuzz/sources.dict

failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  log="$build/logs/$name.log"
  if wait "${pids[$i]}"; then
    runs=$(grep -Eo 'Done [0-9]+ runs in [0-9]+ second\(s\)' "$log" | tail -n 1 || true)
    echo "$name: ${runs:-finished, but no summary line in $log}"
  else
    failed=1
    echo "$name: FAILED (log: $log)"
    # The sanitizer's or the fuzzer's own report, and where the input was saved.
    grep -E 'ERROR:|SUMMARY:|_fuzzer:|Test unit written to|^artifact_prefix' \
      "$log" | head -n 20 || true
    echo "--- last lines of $log ---"
    tail -n 40 "$log"
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "Fuzzing found a problem; rerun the saved input with: $build/fuzz/NAME_fuzzer FILE" >&2
  exit 1
fi
