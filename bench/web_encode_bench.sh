#!/usr/bin/env bash
# Times sondrel.html's "Make the XA file" on 3 minutes of music in Debian's
# Chromium with N workers against the native wav2xa on the same N
# processors, in alternating rounds, for each N: both run under taskset on
# processors 0 to N-1 (FIRST_PROCESSOR moves them), and the page is told the
# device has N (its navigator.hardwareConcurrency). Prints the medians and the page's speed as
# a share of the program's (web_encode_bench.mjs). Run by hand:
#
#   bash bench/web_encode_bench.sh [runs, default 3] [processor counts, default "1 2 4"]
#
# QUALITY (fast, good or best; default good) picks the quality; FIRST_PROCESSOR
# (default 0) the first of the processors, e.g. 4 for 4 to 4+N-1. Needs what
# tests/web needs (emscripten, chromium, npm ci --prefix web), sox and
# util-linux's taskset; the music is Debian's planetblupi-music-ogg.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-3}
counts=${2:-1 2 4}
quality=${QUALITY:-good}
music=/usr/share/planetblupi/music/music004.ogg

missing=()
command -v sox >/dev/null || missing+=(sox libsox-fmt-all)
[ -f "$music" ] || missing+=(planetblupi-music-ogg)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 2 --target wav2xa >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web -j 2 >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/xa_web_encode_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
sox "$music" -b 16 -e signed -r 44100 -c 2 "$work/music.wav" trim 0 180
echo "input: the first 180 s of $music, 44100 Hz stereo; --quality $quality, blocks of 2048 bytes"
node bench/web_encode_bench.mjs "$runs" "$counts" "$quality" "$work" "$build/encoder/wav2xa" \
  build/web/sondrel.html
