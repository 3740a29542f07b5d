#!/usr/bin/env bash
# Peak memory and wall time of xa2wav and wav2xa on one large track from a
# pipe, from standard input redirected from the file, and by the file's name:
# a pipe should cost the track and a few MiB, at the pipe's own speed, and a
# redirected file what the named one costs. Then the refusals of input that
# is no WAV file or never ends, which must come without reading it all.
# Usage: bench/standard_input_bench.sh [build folder, default build/native] [MiB, default 320]
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build/native}")
mib=${2:-320}
xa2wav=$build/tool/xa2wav
wav2xa=$build/encoder/wav2xa
command -v /usr/bin/time >/dev/null || apt-get install -y time >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/xa_stdin.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

bytes=$((mib << 20))
u32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }
head -c "$bytes" /dev/urandom >samples.raw
# A PCM track at 44100 Hz right after the 40-byte header.
{ printf 'XA30'; u32 0; u32 44100; u32 0; u32 40; u32 0; u32 "$bytes"; u32 0; u32 0; u32 0; } >head.xa
cat head.xa samples.raw >track.XA
# The same bytes as a 16-bit stereo WAV file.
{ printf 'RIFF'; u32 $((bytes + 36)); printf 'WAVEfmt '; u32 16; printf '\x01\x00\x02\x00'
  u32 44100; u32 176400; printf '\x04\x00\x10\x00data'; u32 "$bytes"; } >head.wav
cat head.wav samples.raw >track.wav
rm samples.raw

# "<what>: <seconds> s, <MiB> MiB peak" for the command, which is run by sh.
measure() {
  local what=$1 command=$2
  rm -f ./*.wav.out stdin.XA#*.wav track.XA#*.wav out.XA
  sh -c "$command" 2>time.txt >/dev/null || true
  awk -v what="$what" '/^TIME/ { printf "%-44s %6.2f s %7.1f MiB peak\n", what, $2, $3 / 1024 }' time.txt
  grep -v '^TIME' time.txt | sed 's/^/    /' || true
}
timed="/usr/bin/time -f 'TIME %e %M'"

echo "xa2wav, a PCM track of $mib MiB:"
measure "named" "$timed $xa2wav track.XA"
measure "standard input from the file" "$timed $xa2wav - <track.XA"
measure "standard input from a pipe" "cat track.XA | $timed $xa2wav -"
measure "a pipe, --stdout" "cat track.XA | $timed $xa2wav --stdout --track 0 - >/dev/null"
echo "wav2xa --pcm, a 16-bit stereo WAV file of $mib MiB:"
measure "named" "$timed $wav2xa -q --pcm -o out.XA track.wav"
measure "standard input from the file" "$timed $wav2xa -q --pcm -o out.XA - <track.wav"
measure "standard input from a pipe" "cat track.wav | $timed $wav2xa -q --pcm -o out.XA -"
echo "Refusals from a pipe:"
measure "wav2xa, 1 GiB of zeros" "head -c 1G /dev/zero | $timed $wav2xa -q -o out.XA -"
# Sizes of 0xFFFFFFFF, as a writer to a pipe leaves them, then samples without end.
{ printf 'RIFF'; u32 4294967295; printf 'WAVEfmt '; u32 16; printf '\x01\x00\x02\x00'
  u32 44100; u32 176400; printf '\x04\x00\x10\x00data'; u32 4294967295; } >endless.wav
measure "wav2xa --pcm, endless samples" "cat endless.wav /dev/zero | $timed $wav2xa -q --pcm -o out.XA -"
measure "xa2wav, 1 GiB of zeros" "head -c 1G /dev/zero | $timed $xa2wav -"
