#!/usr/bin/env bash
# Times sondrel.html converting the batch folder of run_bench.sh (200 XA
# files, 545 MB of WAV output) in Debian's Chromium, against the native
# xa2wav on the same files, in alternating rounds; prints the medians, their
# ratio and the page's peak memory (web_bench.mjs). Run by hand:
#
#   bash bench/web_bench.sh [runs, default 5]
#
# Needs what tests/web needs: emscripten, chromium, npm ci --prefix web.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 2 --target xa_tool make_bench_files >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web -j 2 >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/xa_web_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "making the benchmark files in $work"
"$build/bench/make_bench_files" "$work"
node bench/web_bench.mjs "$runs" "$work/batch" "$build/tool/xa2wav" build/web/sondrel.html
