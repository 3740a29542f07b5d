#!/usr/bin/env bash
# xa2wav.exe and wav2xa.exe under Wine, in a private prefix: --help with CR LF
# line ends, folders whose names lie outside the ANSI code page (Cyrillic,
# accented), and the safe writes (an older WAV file replaced whole, no
# temporary file left; a read error, Ctrl-C, SIGKILL, a full disk and a
# read-only folder that keep the older WAV file), links among the output
# folders, and paths longer than MAX_PATH. The
# native xa2wav gives the expected bytes. Every step has a time bound.
#
#   bash tests/wine/run_unicode_paths_suite.sh [WINDOWS_BUILD [NATIVE_BUILD]]
set -uo pipefail
cd "$(dirname "$0")/../.."

windows_build=$(realpath "${1:-build/win64}")
native_build=$(realpath "${2:-build/native}")
converter=$windows_build/tool/xa2wav.exe
encoder=$windows_build/encoder/wav2xa.exe
native=$native_build/tool/xa2wav
for needed in "$converter" "$encoder" "$native"; do
  [ -f "$needed" ] || {
    echo "run_unicode_paths_suite: $needed is missing; build the presets first" >&2
    exit 1
  }
done

# Wine reads the Unix command line in the locale's encoding.
export LC_ALL=C.UTF-8
unset WINEPREFIX
source tests/wine/wine_env.sh
work=$(mktemp -d /tmp/sondrel-unicode.XXXXXX)
trap 'wine_teardown; rm -rf "$work"' EXIT
wine_setup || exit 1
wine_keep_server

failures=0
check() {
  local title=$1
  shift
  if "$@"; then
    echo "ok   $title"
  else
    echo "FAIL $title"
    failures=$((failures + 1))
  fi
}

windows_path() {
  printf 'Z:%s' "$1" | tr / '\\'
}

no_temporary_file() {
  [ -z "$(find "$1" -name '.sondrel-*')" ]
}

same_file() {
  cmp -s "$1" "$2"
}

wine_run 60 "$converter" --help >"$work/help.txt" 2>"$work/help.err"
check "xa2wav.exe --help prints its options" grep -q -- "--help" "$work/help.txt"
wine_run 60 "$encoder" --help >"$work/encoder-help.txt" 2>&1
check "wav2xa.exe --help opens with its description" \
  grep -q "^wav2xa: makes an XA audio file" "$work/encoder-help.txt"

# The native converter's WAV file is the expected one.
mkdir -p "$work/expected"
cp samples/Chord.XA "$work/expected/"
(cd "$work/expected" && "$native" Chord.XA >/dev/null)

for folder in "Музыка" "Éléments sonores" "混合 Ünïcode"; do
  dir=$work/$folder
  mkdir -p "$dir"
  cp samples/Chord.XA "$dir/"
  printf 'older' >"$dir/Chord.XA#0.wav"
  wine_run 120 "$converter" "$(windows_path "$dir")\\Chord.XA" >"$work/out.txt" 2>"$work/err.txt"
  check "$folder: xa2wav.exe converts, by its full path" \
    same_file "$dir/Chord.XA#0.wav" "$work/expected/Chord.XA#0.wav"
  check "$folder: the older WAV file is replaced whole, track 1 written" \
    same_file "$dir/Chord.XA#1.wav" "$work/expected/Chord.XA#1.wav"
  check "$folder: the path line names the folder in UTF-8" grep -q "$folder" "$work/out.txt"
  check "$folder: no temporary file is left" no_temporary_file "$dir"
  wine_run 120 "$encoder" -q -o "$(windows_path "$dir")\\Back.XA" \
    "$(windows_path "$dir")\\Chord.XA#1.wav" >"$work/out.txt" 2>&1
  check "$folder: wav2xa.exe writes its XA file there" test -s "$dir/Back.XA"
  check "$folder: wav2xa.exe leaves no temporary file" no_temporary_file "$dir"
  wine_run 120 "$encoder" -q -o - "$(windows_path "$dir")\\Chord.XA#1.wav" >"$work/out.txt" 2>&1
  check "$folder: wav2xa.exe refuses -o -" grep -q "not written to standard output" "$work/out.txt"
done

# TOOL.EXE keeps the system's ANSI code page: the folder is out of its reach.
dir=$work/Музыка
rm -f "$dir"/*.wav
wine_run 120 "$windows_build/tool/TOOL.EXE" "$(windows_path "$dir")\\Chord.XA" >"$work/out.txt" 2>&1
check "TOOL.EXE keeps the ANSI code page: no match in a Cyrillic folder" \
  grep -q "^No matches for" "$work/out.txt"

# Standard input through a pipe and from a file gives the named file's WAV
# files; a standard output whose reader leaves, or that is closed, stops
# --stdout with the manual's status and line.
dir=$work/streams
mkdir -p "$dir"
cp samples/Chord.XA "$dir/"
(cd "$dir" && cat Chord.XA | wine_run 120 "$converter" - >/dev/null 2>&1)
check "xa2wav.exe reads - from a pipe" same_file "$dir/stdin.XA#1.wav" "$work/expected/Chord.XA#1.wav"
rm -f "$dir"/stdin.XA#*.wav
(cd "$dir" && wine_run 120 "$converter" - <Chord.XA >/dev/null 2>&1)
check "xa2wav.exe reads - from a redirected file" \
  same_file "$dir/stdin.XA#1.wav" "$work/expected/Chord.XA#1.wav"
stop_line() {
  [ "$(cat "$1")" = "$(printf 'Cannot write to standard output.\r')" ] && [ "$(cat "$2")" = 1 ]
}
(cd "$dir" && { wine_run 120 "$converter" --stdout --track 1 Chord.XA 2>err.txt
  echo $? >status.txt; } | head -c 100 >/dev/null)
check "xa2wav.exe --stdout into a pipe whose reader leaves: status 1 and its line" \
  stop_line "$dir/err.txt" "$dir/status.txt"
(cd "$dir" && { wine_run 120 "$converter" --stdout --track 1 Chord.XA >&- 2>err.txt
  echo $? >status.txt; })
check "xa2wav.exe --stdout to a closed standard output: status 1 and its line" \
  stop_line "$dir/err.txt" "$dir/status.txt"

# A PCM track of 200 MiB, zeros: its WAV file takes long enough to write
# that a signal meets the write.
little_endian32() {
  local value=$1
  # shellcheck disable=SC2059
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((value & 255)) $((value >> 8 & 255)) \
    $((value >> 16 & 255)) $((value >> 24 & 255)))"
}

big_xa() {
  local wav=$work/big.wav bytes=$((200 << 20))
  {
    printf 'RIFF'
    little_endian32 $((bytes + 36))
    printf 'WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data'
    little_endian32 "$bytes"
    head -c "$bytes" /dev/zero
  } >"$wav"
  "$native_build/encoder/wav2xa" -q --pcm -o "$1" "$wav" && rm "$wav"
}

# Waits for the temporary file to appear in $1, then sends the signal $2 to
# the xa2wav.exe of this suite (its command line starts with the program, and
# names the suite's folder). Prints the temporary file's name and how Wine
# started the program (direct or start.exe).
signal_during_write() {
  local folder=$1 signal=$2 temporary pid
  for ((tries = 0; tries < 3000; ++tries)); do
    temporary=$(find "$folder" -maxdepth 1 -name '.sondrel-*')
    [ -n "$temporary" ] && break
    sleep 0.01
  done
  pid=$(pgrep -f "^[^ ]*xa2wav\.exe .*$(basename "$work")") || return 1
  # How Wine started it: directly, or through start.exe.
  launcher=direct
  pgrep -f "^start\.exe /exec ${converter//./\\.}" >/dev/null && launcher=start.exe
  kill "-$signal" "$pid"
  echo "$(basename "$temporary") $launcher"
}

dir=$work/signals
mkdir -p "$dir"
big_xa "$dir/Big.XA"
for signal in INT KILL; do
  # Wine does not always hand the console's Ctrl-C event to the program
  # before a write of this size ends (seen on 8 fast processors: 2 runs in
  # 3), and on a loaded machine a SIGKILL too can come after the write. A run
  # whose write ended first, the new file in place, says nothing of the
  # signal, and is run again, up to 10 times.
  for ((attempt = 1; attempt <= 10; ++attempt)); do
    printf 'older' >"$dir/Big.XA#0.wav"
    wine_run 300 "$converter" "$(windows_path "$dir")\\Big.XA" >"$work/out.txt" 2>&1 &
    runner=$!
    read -r temporary launcher < <(signal_during_write "$dir" "$signal")
    wait "$runner"
    status=$?
    grep -qx older "$dir/Big.XA#0.wav" && break
  done
  if [ "$signal" = INT ]; then
    # STATUS_CONTROL_C_EXIT, as the system ends a program on Ctrl-C; Wine passes its low byte.
    check "SIGINT during a write: the run ends as on Ctrl-C (status $status)" test "$status" = 58
  elif [ "$status" = 0 ] && [ "$launcher" = start.exe ]; then
    # Where Wine starts the program through start.exe /exec (seen with Wine
    # 8.0's 64-bit loader), the launcher reports 0 for a program that a signal
    # killed: the status says nothing of the program then.
    echo "skip SIGKILL during a write: the run fails: Wine's start.exe reports 0 for a killed program"
  else
    check "SIGKILL during a write: the run fails (status $status)" test "$status" -ne 0
  fi
  check "SIG$signal during a write: the older WAV file is kept" grep -qx older "$dir/Big.XA#0.wav"
  if [ "$signal" = INT ]; then
    check "SIGINT during a write: no temporary file is left" no_temporary_file "$dir"
  else
    check "SIGKILL during a write: at most the temporary file is left, named as one" \
      test "$(find "$dir" -name '.sondrel-*' -printf '%f\n')" = "$temporary"
    rm -f "$dir/$temporary"
  fi
done
rm -rf "$dir"

# A small disk of its own for a full disk, and a read-only one: only root can
# mount them.
disk=$work/disk
read_only=$work/read-only
mkdir -p "$disk" "$read_only"
if mount -t tmpfs -o size=400k tmpfs "$disk" 2>/dev/null &&
  mount -t tmpfs -o ro,size=64k tmpfs "$read_only" 2>/dev/null; then
  cp samples/Chord.XA "$disk/"
  printf 'older' >"$disk/Chord.XA#0.wav"
  wine_run 120 "$converter" "$(windows_path "$disk")\\Chord.XA" >"$work/out.txt" 2>&1
  status=$?
  check "a full disk: the run fails with status 2" test "$status" = 2
  check "a full disk: each track says write error" test "$(grep -c 'write error' "$work/out.txt")" = 2
  check "a full disk: the older WAV file is kept" grep -qx older "$disk/Chord.XA#0.wav"
  check "a full disk: no partial or temporary file is left" \
    test "$(ls -A "$disk" | tr '\n' ' ')" = "Chord.XA Chord.XA#0.wav "
  wine_run 120 "$converter" -o "$(windows_path "$read_only")" "$(windows_path "$disk")\\Chord.XA" \
    >"$work/out.txt" 2>&1
  status=$?
  check "a read-only output folder: the run fails with status 2" test "$status" = 2
  check "a read-only output folder: each track says write error" \
    test "$(grep -c 'write error' "$work/out.txt")" = 2
  umount "$disk" "$read_only"
else
  umount "$disk" 2>/dev/null
  echo "skip a full disk and a read-only folder: a small tmpfs can be mounted only by root"
fi

# An input cut between its two tracks: track 0 is written, the older track 1 stays.
dir=$work/cut
mkdir -p "$dir"
head -c 200000 samples/Chord.XA >"$dir/Chord.XA"
printf 'older' >"$dir/Chord.XA#1.wav"
wine_run 120 "$converter" "$(windows_path "$dir")\\Chord.XA" >"$work/out.txt" 2>&1
check "a cut input: track 0 is written" same_file "$dir/Chord.XA#0.wav" "$work/expected/Chord.XA#0.wav"
check "a cut input: the older track 1 stays" grep -qx older "$dir/Chord.XA#1.wav"
check "a cut input: no temporary file is left" no_temporary_file "$dir"

# Links among the output folders: Wine 8 shows a Unix link to a folder as a
# reparse point, which xa2wav.exe does not follow (and a link in a loop as an
# error). Nothing is written outside
# the output folder; the file that would go through the link is a write error.
dir=$work/links
for link in ../victim .. loop; do
  rm -rf "$dir"
  mkdir -p "$dir/in/b" "$dir/out" "$dir/victim"
  cp samples/Tone.XA "$dir/in/b/m.XA"
  cp samples/Tone.XA "$dir/in/top.XA"
  if [ "$link" = loop ]; then
    ln -s c "$dir/out/b" && ln -s b "$dir/out/c"
  else
    ln -s "$link" "$dir/out/b"
  fi
  (cd "$dir" && wine_run 120 "$converter" -r -o out in >"$work/out.txt" 2>"$work/err.txt")
  status=$?
  check "a link $link among the output folders: the run fails with status 2 (status $status)" \
    test "$status" = 2
  # Wine gives no attributes for a link in a loop, but an error of its own.
  reason='not written: a folder on its way is a link'
  [ "$link" = loop ] && reason='The filename cannot be resolved'
  check "a link $link among the output folders: its reason line" grep -qx \
    "xa2wav: out\\\\b\\\\m.XA#0.wav: $reason.\\?" "$work/err.txt"
  check "a link $link among the output folders: nothing written outside the output folder" \
    test "$(cd "$dir" && find . -name '*.wav' -o -name '.sondrel-*')" = "./out/top.XA#0.wav"
done
rm -rf "$dir"

# Paths longer than MAX_PATH: xa2wav.exe hands them to the wide functions as
# "\\?\" paths; TOOL.EXE keeps MAX_PATH, so the same path is no match for it.
dir=$work/long/$(printf 'd%.0s' {1..150})/$(printf 'e%.0s' {1..150})
mkdir -p "$dir"
cp samples/Chord.XA "$dir/"
long=$(windows_path "$dir")\\Chord.XA
wine_run 120 "$converter" "$long" >"$work/out.txt" 2>&1
check "a path of ${#long} bytes: xa2wav.exe converts it" \
  same_file "$dir/Chord.XA#1.wav" "$work/expected/Chord.XA#1.wav"
rm -f "$dir"/*.wav
wine_run 120 "$windows_build/tool/TOOL.EXE" "$long" >"$work/out.txt" 2>&1
check "a path of ${#long} bytes: TOOL.EXE keeps MAX_PATH, no match" grep -q "^No matches for" \
  "$work/out.txt"
check "a path of ${#long} bytes: TOOL.EXE writes nothing" test "$(ls "$dir")" = Chord.XA
# 300 folders deep, by a relative path and as a tree, into a folder of its own too.
deep=$(printf 'd/%.0s' {1..300})
mkdir -p "$work/deep/$deep" "$work/deep/out"
cp samples/Chord.XA "$work/deep/$deep"
(cd "$work/deep" && wine_run 120 "$converter" "${deep}Chord.XA" >"$work/out.txt" 2>&1)
check "300 folders deep: xa2wav.exe converts by the relative path" \
  same_file "$work/deep/${deep}Chord.XA#0.wav" "$work/expected/Chord.XA#0.wav"
rm -f "$work/deep/$deep"*.wav
(cd "$work/deep" && wine_run 120 "$converter" -r d >"$work/out.txt" 2>&1)
check "300 folders deep: xa2wav.exe -r converts the tree" \
  same_file "$work/deep/${deep}Chord.XA#1.wav" "$work/expected/Chord.XA#1.wav"
(cd "$work/deep" && wine_run 120 "$converter" -r -o out d >"$work/out.txt" 2>&1)
check "300 folders deep: xa2wav.exe -r -o makes the tree again" \
  same_file "$work/deep/out/${deep#d/}Chord.XA#0.wav" "$work/expected/Chord.XA#0.wav"
rm -rf "$work/long" "$work/deep"

if [ "$failures" -gt 0 ]; then
  echo "run_unicode_paths_suite: $failures checks failed" >&2
  exit 1
fi
echo "run_unicode_paths_suite: every check passed"
