#!/usr/bin/env bash
# Times the converter as a user runs it: against writing as many bytes as it
# writes, the one cost no converter can avoid (from memory, as head -c and dd
# write them, and by cp, whose copy inside the kernel may skip the write), and
# against sox and ffmpeg decoding the same IMA ADPCM data from a standard WAV
# file; each write both as a new output and over an older output of its size,
# which the converter flushes before it takes that older file's name. Runs
# alternate between the tools; medians, ratios and peak resident memory are
# printed. The converter's samples are checked against sox's first, since a
# fast wrong answer would prove nothing.
# Usage: bench/run_bench.sh [runs per tool, default 7] [writes]
#   writes: only the conversions and the writes, no sox, ffmpeg, batch or
#   huge-page rounds
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-7}
only_writes=false
[ "${2:-}" = writes ] && only_writes=true
build=build/bench

missing=()
command -v sox >/dev/null || missing+=(sox)
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 2 --target xa_tool make_bench_files same_samples without_huge_pages \
  >/dev/null
tool=$build/tool/xa2wav
without_huge_pages=$build/bench/without_huge_pages

# Inputs and every output in one folder, so that all tools write to the same
# file system.
work=$(mktemp -d "${TMPDIR:-/tmp}/xa_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "making the benchmark files in $work"
"$build/bench/make_bench_files" "$work"
out=$work/out.wav
batch=$work/batch
batch_out=$work/batch_out

# The batch as a user of sox or ffmpeg converts it: one run per file.
batch_sox() {
  for twin in "$work"/batch_twins/*.wav; do
    sox "$twin" -e signed -b 16 "$batch_out/${twin##*/}"
  done
}
batch_ffmpeg() {
  for twin in "$work"/batch_twins/*.wav; do
    ffmpeg -nostdin -v error -y -i "$twin" -c:a pcm_s16le "$batch_out/${twin##*/}"
  done
}
export -f batch_sox batch_ffmpeg
export work batch_out

# The bytes of each output, once the copies of the outputs exist.
declare -A bytes

# Runs one case, its command behind the given prefix (a timer, or nothing).
# The converter names its output after its input. A name ending in _old is
# the same command over an older output (older_case). head -c and dd write
# the output's size from memory: head in its small pieces, dd in the 1 MiB
# writes of the converter, with conv=fsync also flushed as the converter
# flushes a replaced output.
# shellcheck disable=SC2016 # head's arguments are expanded by its own shell
run_case() {
  local name=${1%_old}
  shift
  case $name in
    head_*) "$@" sh -c 'head -c "$1" /dev/zero >"$2"' sh "${bytes[${name#head_}]}" "$out" ;;
    dd_*)
      "$@" dd if=/dev/zero of="$out" bs=1M iflag=count_bytes count="${bytes[${name#dd_}]}" \
        status=none
      ;;
    ddsync_*)
      "$@" dd if=/dev/zero of="$out" bs=1M iflag=count_bytes count="${bytes[${name#ddsync_}]}" \
        conv=fsync status=none
      ;;
    ours8) "$@" "$tool" "$work/adpcm8.xa" >/dev/null ;;
    sox8) "$@" sox "$work/adpcm8.wav" -e signed -b 16 "$out" ;;
    ffmpeg8) "$@" ffmpeg -nostdin -v error -y -i "$work/adpcm8.wav" -c:a pcm_s16le "$out" ;;
    cp_adpcm8) "$@" cp "$work/copy_adpcm8.wav" "$out" ;;
    ours64) "$@" "$tool" "$work/adpcm64.xa" >/dev/null ;;
    huge64) "$@" "$tool" "$work/adpcm64.xa" >/dev/null ;;
    small64) "$@" "$without_huge_pages" "$tool" "$work/adpcm64.xa" >/dev/null ;;
    sox64) "$@" sox "$work/adpcm64.wav" -e signed -b 16 "$out" ;;
    ffmpeg64) "$@" ffmpeg -nostdin -v error -y -i "$work/adpcm64.wav" -c:a pcm_s16le "$out" ;;
    cp_adpcm64) "$@" cp "$work/copy_adpcm64.wav" "$out" ;;
    pcm64) "$@" "$tool" "$work/pcm64.xa" >/dev/null ;;
    huge_pcm64) "$@" "$tool" "$work/pcm64.xa" >/dev/null ;;
    small_pcm64) "$@" "$without_huge_pages" "$tool" "$work/pcm64.xa" >/dev/null ;;
    cp_pcm64) "$@" cp "$work/copy_pcm64.wav" "$out" ;;
    batch_ours) "$@" "$tool" "$batch/*.XA" >/dev/null ;;
    batch_cp) "$@" cp -r "$work/batch_copy/." "$batch_out" ;;
    batch_sox) "$@" bash -c batch_sox ;;
    batch_ffmpeg) "$@" bash -c batch_ffmpeg ;;
  esac
}
# Removes what the case writes, and makes room for it.
clean_case() {
  case ${1%_old} in
    ours8) rm -f "$work/adpcm8.xa#0.wav" ;;
    ours64 | huge64 | small64) rm -f "$work/adpcm64.xa#0.wav" ;;
    pcm64 | huge_pcm64 | small_pcm64) rm -f "$work/pcm64.xa#0.wav" ;;
    batch_ours) rm -f "$batch"/*.wav ;;
    batch_*) rm -rf "$batch_out" && mkdir "$batch_out" ;;
    *) rm -f "$out" ;;
  esac
}
# For a case ending in _old, puts an older output as large as the new one
# where the case writes, as a second run over the same input finds it.
older_case() {
  local name=${1%_old} size target=$out
  [ "$name" != "$1" ] || return 0
  case $name in
    ours8) size=adpcm8 target="$work/adpcm8.xa#0.wav" ;;
    ours64) size=adpcm64 target="$work/adpcm64.xa#0.wav" ;;
    pcm64) size=pcm64 target="$work/pcm64.xa#0.wav" ;;
    *) size=${name#*_} ;;
  esac
  cp "$work/copy_$size.wav" "$target"
}
# Every case that writes one output, new and over an older one.
write_cases=()
for size in adpcm8 adpcm64 pcm64; do
  for writer in cp head dd; do
    write_cases+=("${writer}_$size" "${writer}_${size}_old")
  done
  write_cases+=("ddsync_${size}_old")
done
cases=(ours8 sox8 ffmpeg8 ours64 sox64 ffmpeg64 pcm64 ours8_old ours64_old pcm64_old
  "${write_cases[@]}" batch_ours batch_cp batch_sox batch_ffmpeg huge64 small64 huge_pcm64
  small_pcm64)

echo "checking that the converter's samples equal sox's"
for size in 8 64; do
  run_case "ours$size"
  run_case "sox$size"
  if ! "$build/bench/same_samples" "$work/adpcm$size.xa#0.wav" "$out"; then
    echo "  $size MiB: the converter's samples differ from sox's; no timing is worth having"
    exit 1
  fi
  run_case "ffmpeg$size"
  if "$build/bench/same_samples" "$work/adpcm$size.xa#0.wav" "$out" 2>/dev/null; then
    echo "  $size MiB: equal to sox and to ffmpeg"
  else
    echo "  $size MiB: equal to sox; ffmpeg rounds differently"
  fi
  # cp's source: a file exactly as large as the converter's output.
  mv "$work/adpcm$size.xa#0.wav" "$work/copy_adpcm$size.wav"
done
run_case pcm64
mv "$work/pcm64.xa#0.wav" "$work/copy_pcm64.wav"
for size in adpcm8 adpcm64 pcm64; do
  bytes[$size]=$(stat -c %s "$work/copy_$size.wav")
done
clean_case batch_sox
run_case batch_ours
run_case batch_sox
for wav in "$batch"/*.wav; do
  if ! "$build/bench/same_samples" "$wav" "$batch_out/${wav##*/}"; then
    echo "  batch: ${wav##*/} differs from sox's; no timing is worth having"
    exit 1
  fi
done
echo "  batch: all $(ls "$batch"/*.wav | wc -l) outputs equal to sox's"
mkdir "$work/batch_copy"
mv "$batch"/*.wav "$work/batch_copy/"
rm -f "$out"

# One timed run: the output is removed (or an older one put in its place) and
# dirty pages are flushed first, so that no run pays for an earlier one's
# files. Appends the wall time in µs, the peak resident memory in KiB and the
# CPU seconds to the case's log.
measure() {
  local name=$1 start end
  clean_case "$name"
  older_case "$name"
  sync
  start=$(date +%s%N)
  run_case "$name" /usr/bin/time -f "%M %U %S" -o "$work/usage"
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(cat "$work/usage")" >>"$work/log.$name"
  clean_case "$name"
}

# Each conversion beside its cp and the other tools; then, apart, with huge
# pages and without, since a run without them leaves the machine's memory in
# a state that slows whatever runs next.
groups=(
  "ours8 cp_adpcm8 head_adpcm8 dd_adpcm8 sox8 ffmpeg8"
  "ours64 cp_adpcm64 head_adpcm64 dd_adpcm64 sox64 ffmpeg64"
  "pcm64 cp_pcm64 head_pcm64 dd_pcm64"
  "ours8_old cp_adpcm8_old head_adpcm8_old dd_adpcm8_old ddsync_adpcm8_old"
  "ours64_old cp_adpcm64_old head_adpcm64_old dd_adpcm64_old ddsync_adpcm64_old"
  "pcm64_old cp_pcm64_old head_pcm64_old dd_pcm64_old ddsync_pcm64_old"
  "batch_ours batch_cp batch_sox batch_ffmpeg"
)
page_groups=("huge64 small64" "huge_pcm64 small_pcm64")
if $only_writes; then
  for i in "${!groups[@]}"; do
    groups[i]=$(tr ' ' '\n' <<<"${groups[i]}" | { grep -Ev '^(sox|ffmpeg|batch)' || true; } | xargs)
  done
  page_groups=()
fi
echo "timing: $runs runs of each, alternating"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)," \
  "Linux $(uname -r), transparent huge pages $(cat /sys/kernel/mm/transparent_hugepage/enabled)"
echo "load average before timing: $(cut -d' ' -f1-3 /proc/loadavg)"
# Rounds over the given groups; a different case goes first in each round.
time_rounds() {
  local run group i names
  for ((run = 0; run < runs; ++run)); do
    for group in "$@"; do
      read -ra names <<<"$group"
      [ ${#names[@]} -gt 0 ] || continue
      for ((i = 0; i < ${#names[@]}; ++i)); do
        measure "${names[(i + run) % ${#names[@]}]}"
      done
    done
  done
}
time_rounds "${groups[@]}"
[ ${#page_groups[@]} -eq 0 ] || time_rounds "${page_groups[@]}"

# The median of the numbers on standard input, one a line.
median() {
  sort -n | awk '{v[NR] = $1} END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
declare -A ms rss cpu
for name in "${cases[@]}"; do
  log=$work/log.$name
  [ -f "$log" ] || continue
  ms[$name]=$(awk '{print $1 / 1000}' "$log" | median | awk '{printf "%.1f", $1}')
  rss[$name]=$(awk '{print $2 / 1024}' "$log" | median | awk '{printf "%.1f", $1}')
  cpu[$name]=$(awk '{print 1000 * ($3 + $4)}' "$log" | median | awk '{printf "%.0f", $1}')
done
# A table row per "name label" line on standard input.
case_rows() {
  local name label
  while read -r name label; do
    [ -n "${ms[$name]:-}" ] || continue
    echo "| $label | ${ms[$name]} | ${cpu[$name]} | ${rss[$name]} |"
  done
}
ratio() { awk -v a="${ms[$1]}" -v b="${ms[$2]}" 'BEGIN {printf "%.2f", a / b}'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN {print (r <= t) ? "holds" : "MISSED"}'; }

echo "load average after timing: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| ratio of medians | measured | target |"
echo "|---|---|---|"
while read -r a b target label; do
  if [ -z "${ms[$a]:-}" ] || [ -z "${ms[$b]:-}" ]; then
    continue
  fi
  r=$(ratio "$a" "$b")
  if [ "$target" = "-" ]; then
    echo "| $label | $r | none |"
  else
    echo "| $label | $r | <= $target, $(verdict "$r" "$target") |"
  fi
done <<'EOF_RATIOS'
ours8 cp_adpcm8 1.5 8 MiB ADPCM: xa2wav / cp of the output
ours64 cp_adpcm64 1.5 64 MiB ADPCM: xa2wav / cp of the output
pcm64 cp_pcm64 1.3 64 MiB PCM: xa2wav / cp of the output
ours8 head_adpcm8 - 8 MiB ADPCM: xa2wav / write from memory (head -c)
ours64 head_adpcm64 1.0 64 MiB ADPCM: xa2wav / write from memory (head -c)
pcm64 head_pcm64 1.0 64 MiB PCM: xa2wav / write from memory (head -c)
ours8 dd_adpcm8 - 8 MiB ADPCM: xa2wav / write from memory in 1 MiB writes (dd)
ours64 dd_adpcm64 - 64 MiB ADPCM: xa2wav / write from memory in 1 MiB writes (dd)
pcm64 dd_pcm64 - 64 MiB PCM: xa2wav / write from memory in 1 MiB writes (dd)
ours8_old cp_adpcm8_old - 8 MiB ADPCM over an older output: xa2wav / cp
ours64_old cp_adpcm64_old - 64 MiB ADPCM over an older output: xa2wav / cp
pcm64_old cp_pcm64_old - 64 MiB PCM over an older output: xa2wav / cp
ours8_old head_adpcm8_old - 8 MiB ADPCM over an older output: xa2wav / head -c
ours64_old head_adpcm64_old - 64 MiB ADPCM over an older output: xa2wav / head -c
pcm64_old head_pcm64_old - 64 MiB PCM over an older output: xa2wav / head -c
ours8_old ddsync_adpcm8_old - 8 MiB ADPCM over an older output: xa2wav / flushed write (dd conv=fsync)
ours64_old ddsync_adpcm64_old - 64 MiB ADPCM over an older output: xa2wav / flushed write (dd conv=fsync)
pcm64_old ddsync_pcm64_old - 64 MiB PCM over an older output: xa2wav / flushed write (dd conv=fsync)
batch_ours batch_cp 1.5 batch of 200 files: xa2wav / cp of all outputs
ours8 sox8 0.25 8 MiB ADPCM: xa2wav / sox
ours8 ffmpeg8 0.25 8 MiB ADPCM: xa2wav / ffmpeg
ours64 sox64 0.25 64 MiB ADPCM: xa2wav / sox
ours64 ffmpeg64 0.25 64 MiB ADPCM: xa2wav / ffmpeg
batch_ours batch_sox - batch: xa2wav / sox once per file
batch_ours batch_ffmpeg - batch: xa2wav / ffmpeg once per file
EOF_RATIOS
echo
echo "| case | median ms | median CPU ms (user + sys) | peak RSS MiB |"
echo "|---|---|---|---|"
case_rows <<'EOF_ROWS'
ours8 8 MiB ADPCM, xa2wav
cp_adpcm8 cp of a file as large as the 8 MiB ADPCM output
head_adpcm8 head -c of as many bytes as the 8 MiB ADPCM output
dd_adpcm8 dd of as many bytes, 1 MiB a write
sox8 8 MiB ADPCM, sox
ffmpeg8 8 MiB ADPCM, ffmpeg
ours64 64 MiB ADPCM, xa2wav
cp_adpcm64 cp of a file as large as the 64 MiB ADPCM output
head_adpcm64 head -c of as many bytes as the 64 MiB ADPCM output
dd_adpcm64 dd of as many bytes, 1 MiB a write
sox64 64 MiB ADPCM, sox
ffmpeg64 64 MiB ADPCM, ffmpeg
pcm64 64 MiB PCM, xa2wav
cp_pcm64 cp of a file as large as the 64 MiB PCM output
head_pcm64 head -c of as many bytes as the 64 MiB PCM output
dd_pcm64 dd of as many bytes, 1 MiB a write
batch_ours batch, one xa2wav run on *.XA
batch_cp batch, cp of all outputs
batch_sox batch, sox once per file
batch_ffmpeg batch, ffmpeg once per file
EOF_ROWS
if ! $only_writes; then
  echo
  echo "| huge pages, timed apart | median ms | median CPU ms (user + sys) | peak RSS MiB |"
  echo "|---|---|---|---|"
  case_rows <<'EOF_ROWS'
huge64 64 MiB ADPCM, xa2wav
small64 64 MiB ADPCM, xa2wav without huge pages
huge_pcm64 64 MiB PCM, xa2wav
small_pcm64 64 MiB PCM, xa2wav without huge pages
EOF_ROWS
fi
echo
echo "| over an older output as large | median ms | median CPU ms (user + sys) | peak RSS MiB |"
echo "|---|---|---|---|"
case_rows <<'EOF_ROWS'
ours8_old 8 MiB ADPCM, xa2wav
cp_adpcm8_old cp
head_adpcm8_old head -c
dd_adpcm8_old dd, 1 MiB a write
ddsync_adpcm8_old dd, 1 MiB a write, conv=fsync
ours64_old 64 MiB ADPCM, xa2wav
cp_adpcm64_old cp
head_adpcm64_old head -c
dd_adpcm64_old dd, 1 MiB a write
ddsync_adpcm64_old dd, 1 MiB a write, conv=fsync
pcm64_old 64 MiB PCM, xa2wav
cp_pcm64_old cp
head_pcm64_old head -c
dd_pcm64_old dd, 1 MiB a write
ddsync_pcm64_old dd, 1 MiB a write, conv=fsync
EOF_ROWS
