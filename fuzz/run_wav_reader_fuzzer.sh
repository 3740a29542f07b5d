#!/usr/bin/env bash
# Builds the encoder's WAV reader fuzz target with clang under ASan and UBSan
# and runs it, beside the converter's own (run_fuzzer.sh).
#   bash fuzz/run_wav_reader_fuzzer.sh [seconds]      (60 by default)
# The corpus it grows stays in build/fuzz/wav_corpus for the next run; a
# finding is written to build/fuzz/wav_findings/ and ends the run with a
# non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=build/fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSONDREL_FUZZ=ON -DSONDREL_SANITIZE=ON -DSONDREL_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target wav_reader_fuzzer make_wav_seeds

mkdir -p "$build/wav_corpus" "$build/wav_findings"
"$build/fuzz/make_wav_seeds" "$build/wav_corpus"
"$build/fuzz/wav_reader_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -dict=fuzz/wav.dict -artifact_prefix="$build/wav_findings/" -print_final_stats=1 \
  "$build/wav_corpus"
