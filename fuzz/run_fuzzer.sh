#!/usr/bin/env bash
# Builds the libFuzzer target with clang under ASan and UBSan and runs it.
#   bash fuzz/run_fuzzer.sh [seconds]      (60 by default)
# The corpus it grows stays in build/fuzz/corpus for the next run; a finding
# is written to build/fuzz/findings/ and ends the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build/fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSONDREL_FUZZ=ON -DSONDREL_SANITIZE=ON -DSONDREL_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target xa_file_fuzzer make_seed_corpus

# The committed seeds must be exactly what their generator makes.
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$build/fuzz/make_seed_corpus" "$fresh"
diff -r fuzz/seeds "$fresh"

mkdir -p "$build/corpus" "$build/findings"
"$build/fuzz/xa_file_fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -dict=fuzz/xa.dict -artifact_prefix="$build/findings/" -print_final_stats=1 \
  "$build/corpus" fuzz/seeds
