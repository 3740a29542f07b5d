#!/usr/bin/env bash
# Inputs a second of every fuzz target, plain and under the sanitizers, each
# run for SECONDS from its seeds alone (a fresh corpus, so that runs compare).
#   bash fuzz/measure_speeds.sh [seconds]      (30 by default)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
targets=(xa_file xa_differential wav_reader wav_differential)
printf '%-18s %12s %12s\n' target plain sanitized
for target in "${targets[@]}"; do
  speeds=()
  for plain in 1 0; do
    build=build/fuzz
    [ "$plain" = 1 ] && build=build/fuzz-plain
    rm -rf "$build/corpus/$target"
    speeds+=("$(SONDREL_FUZZ_PLAIN=$plain bash fuzz/run_fuzzer.sh "$target" "$seconds" 2>&1 |
      sed -n 's/^stat::average_exec_per_sec: *//p')")
  done
  printf '%-18s %12s %12s\n' "$target" "${speeds[0]}" "${speeds[1]}"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
