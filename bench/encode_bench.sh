#!/usr/bin/env bash
# Times wav2xa against ffmpeg's and sox's IMA ADPCM encoders on real music, at
# the same block size, and judges every result by the signal-to-noise ratio
# of its decoding against the 16-bit input: ours decoded by our converter
# (bit for bit the reference decoder), ffmpeg's and sox's by ffmpeg, since
# their WAV layout interleaves 4-byte groups.
# Then, on excerpts of 5 s of the same music and of speech made by espeak-ng,
# the ceiling (bench/search_ceiling.cpp): a search widened until a doubling
# adds under 0.01 dB, and how far each quality is from it.
# Usage: bench/encode_bench.sh [seconds of music, default 321]
# RUNS sets the runs of the quick encoders (default 3, the median is shown);
# the slow ones (ffmpeg -trellis 8, wav2xa --quality best) run once.
# CEILING_PATHS: the widest search for the ceiling, in paths per step index
# (default 64, at most 128; each doubling takes about twice as long).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-321}
runs=${RUNS:-3}
build=build/bench
music=/usr/share/planetblupi/music/music004.ogg

missing=()
command -v sox >/dev/null || missing+=(sox libsox-fmt-all)
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
command -v bc >/dev/null || missing+=(bc)
command -v espeak-ng >/dev/null || missing+=(espeak-ng)
[ -f "$music" ] || missing+=(planetblupi-music-ogg)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 2 --target wav2xa xa_tool snr search_ceiling >/dev/null
encoder=$build/encoder/wav2xa
converter=$build/tool/xa2wav
snr=$build/bench/snr
ceiling_tool=$build/bench/search_ceiling

work=$(mktemp -d "${TMPDIR:-/tmp}/wav2xa_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
input=$work/music.wav
sox "$music" -b 16 -e signed "$input" trim 0 "$seconds"
echo "input: the first $seconds s of $music, $(soxi -r "$input") Hz, $(soxi -c "$input") channels"
echo "blocks of 2048 bytes (sox: its own, shown below); $(nproc) processors"
echo

# The wall-clock seconds of one run of the command.
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

# The median of several runs.
median_seconds() {
  local count=$1
  shift
  local times=()
  for ((i = 0; i < count; i++)); do
    times+=("$(seconds_of "$@")")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((count + 1) / 2))p"
}

ffmpeg_encode() {
  ffmpeg -nostdin -v error -y -i "$input" -c:a adpcm_ima_wav -block_size 2048 -trellis "$1" "$2"
}
ffmpeg_decode() {
  ffmpeg -nostdin -v error -y -i "$1" -c:a pcm_s16le "$2"
}

declare -A time_of snr_of
report() {
  time_of[$1]=$2
  snr_of[$1]=$3
  printf '%-32s %8s dB %9.2f s\n' "$1" "$3" "$2"
}

t=$(median_seconds "$runs" ffmpeg_encode 0 "$work/ff0.wav")
ffmpeg_decode "$work/ff0.wav" "$work/ff0_decoded.wav"
report "ffmpeg -trellis 0" "$t" "$("$snr" "$input" "$work/ff0_decoded.wav")"

t=$(median_seconds "$runs" sox "$input" -e ima-adpcm "$work/sox.wav")
ffmpeg_decode "$work/sox.wav" "$work/sox_decoded.wav"
# sox picks its own block size; the fmt chunk's block align tells it.
report "sox -e ima-adpcm ($(od -An -tu2 -j32 -N2 "$work/sox.wav" | tr -d ' ') B blocks)" "$t" \
  "$("$snr" "$input" "$work/sox_decoded.wav")"

t=$(median_seconds 1 ffmpeg_encode 8 "$work/ff8.wav")
ffmpeg_decode "$work/ff8.wav" "$work/ff8_decoded.wav"
report "ffmpeg -trellis 8" "$t" "$("$snr" "$input" "$work/ff8_decoded.wav")"

for quality in fast good best; do
  count=$runs
  [ "$quality" = best ] && count=1
  t=$(median_seconds "$count" "$encoder" -q -f --quality "$quality" -o "$work/$quality.XA" "$input")
  "$converter" "$work/$quality.XA" >/dev/null
  report "wav2xa --quality $quality" "$t" "$("$snr" "$input" "$work/$quality.XA#0.wav")"
done

echo
ratio() { printf '%.2f' "$(echo "scale=3; $1 / $2" | bc)"; }
gain() { echo "scale=2; $1 - $2" | bc; }
echo "good against ffmpeg -trellis 8: $(gain "${snr_of[wav2xa --quality good]}" \
  "${snr_of[ffmpeg -trellis 8]}") dB, time $(ratio "${time_of[wav2xa --quality good]}" \
  "${time_of[ffmpeg -trellis 8]}") of its"
echo "load average after the song: $(cut -d' ' -f1-3 /proc/loadavg) (the machine may be shared)"
echo

# The excerpts: 5 s of the song from 60 s on, and 5 s of speech.
sox "$music" -b 16 -e signed "$work/music_excerpt.wav" trim 60 5
espeak-ng -v en-us -s 150 -w "$work/speech_full.wav" \
  "The quick brown fox jumps over the lazy dog. Sound travels through the air as waves of \
pressure, and a microphone turns those waves into a signal."
sox "$work/speech_full.wav" "$work/speech_excerpt.wav" trim 0 5
echo "excerpts: 5 s of the song from 60 s; 5 s of espeak-ng's en-us voice, \
$(soxi -r "$work/speech_excerpt.wav") Hz, $(soxi -c "$work/speech_excerpt.wav") channel"
declare -A from_ceiling
for excerpt in music speech; do
  echo "$excerpt excerpt:"
  "$ceiling_tool" --up-to "${CEILING_PATHS:-64}" "$work/${excerpt}_excerpt.wav" | tee "$work/$excerpt.txt"
  for quality in fast good best; do
    from_ceiling[$excerpt $quality]=$(awk -v q="$quality" '$1 == q { print $6 }' "$work/$excerpt.txt")
  done
  from_ceiling[$excerpt ceiling]=$(awk '$1 == "ceiling" { print $2 }' "$work/$excerpt.txt")
done
echo

unit=${time_of[ffmpeg -trellis 0]}
echo "time in units of ffmpeg -trellis 0 ($unit s); ceilings: music ${from_ceiling[music ceiling]} dB, \
speech ${from_ceiling[speech ceiling]} dB"
printf '%-8s %9s %7s %6s %8s %8s %s\n' quality "song SNR" seconds units music speech "target: song SNR, units, from ceiling"
declare -A targets=([fast]="35.72 dB, 3" [good]="36.40 dB, 15" [best]="36.70 dB, 150, -0.05 dB")
for quality in fast good best; do
  name="wav2xa --quality $quality"
  printf '%-8s %6s dB %7.2f %6s %8s %8s %s\n' "$quality" "${snr_of[$name]}" "${time_of[$name]}" \
    "$(ratio "${time_of[$name]}" "$unit")" "${from_ceiling[music $quality]}" \
    "${from_ceiling[speech $quality]}" "${targets[$quality]}; speech at least as close as music"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) (the machine may be shared)"
