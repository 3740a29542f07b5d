#!/usr/bin/env bash
# Builds a libFuzzer target with clang and runs it from its seeds.
#   bash fuzz/run_fuzzer.sh TARGET [seconds]      (60 by default)
#   bash fuzz/run_fuzzer.sh --build               builds every target, runs none
# SONDREL_FUZZ_BUILT=1 runs a target that --build built, building nothing: so
# several targets can run side by side from one build.
# TARGET: xa_file (the converter must not fail), xa_differential (the
# converter against a plain model of its rules), wav_reader, wav_differential
# (the encoder's WAV reader alone, and against a plain reference).
# Built under ASan and UBSan in build/fuzz; SONDREL_FUZZ_PLAIN=1 builds
# without them in build/fuzz-plain, for speed figures. The corpus a run grows
# stays in <build>/corpus/TARGET for the next run; a finding is written to
# <build>/findings/ and ends the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-}
seconds=${2:-60}
case "$target" in
  --build)
    ;;
  xa_file | xa_differential)
    seeds=fuzz/seeds generator=make_seed_corpus dict=fuzz/xa.dict max_len=16384
    ;;
  wav_reader | wav_differential)
    seeds=fuzz/wav_seeds generator=make_wav_seeds dict=fuzz/wav.dict max_len=4096
    ;;
  *)
    echo "usage: run_fuzzer.sh xa_file|xa_differential|wav_reader|wav_differential [seconds] | --build" >&2
    exit 2
    ;;
esac

if [ "${SONDREL_FUZZ_PLAIN:-0}" = 1 ]; then
  build=build/fuzz-plain sanitize=OFF
else
  build=build/fuzz sanitize=ON
fi
if [ "${SONDREL_FUZZ_BUILT:-0}" != 1 ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSONDREL_FUZZ=ON -DSONDREL_SANITIZE=$sanitize -DSONDREL_BENCH=OFF -DBUILD_TESTING=OFF \
    -DSONDREL_WERROR=ON >/dev/null
  if [ "$target" = --build ]; then
    exec cmake --build "$build" -j "${JOBS:-$(nproc)}" --target xa_file_fuzzer \
      xa_differential_fuzzer wav_reader_fuzzer wav_differential_fuzzer make_seed_corpus make_wav_seeds
  fi
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${target}_fuzzer" "$generator"
fi

# The committed seeds must be exactly what their generator makes.
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$build/fuzz/$generator" "$fresh"
diff -r "$seeds" "$fresh"

corpus=$build/corpus/$target
mkdir -p "$corpus" "$build/findings"
"$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
  -dict="$dict" -artifact_prefix="$build/findings/$target-" -print_final_stats=1 \
  "$corpus" "$seeds"
