# Sourced by the package checks: one line per check, in TAP's words.
#
#   check NAME CMD...      runs CMD; "ok - NAME" or "not ok - NAME"
#   same_text GOT WANT     fails, showing both, when they differ
#   checks_done PROGRAM    exits 1 when any check failed
#   expect_sample_wavs WORK XA2WAV
#                          makes the native converter's WAV files of the sample
#   same_wavs FOLDER       fails when the folder's WAV files of the sample differ

failures=0
check() {
  local name=$1
  shift
  if "$@"; then
    echo "ok - $name"
  else
    echo "not ok - $name"
    failures=$((failures + 1))
  fi
}
same_text() { [ "$1" = "$2" ] || { echo "#   got '$1', want '$2'"; return 1; }; }

checks_done() {
  if [ "$failures" -gt 0 ]; then
    echo "$1: $failures check(s) failed" >&2
    exit 1
  fi
  echo "$1: every check passed"
}

expect_sample_wavs() {
  sample_wavs=$1/expected
  mkdir -p "$sample_wavs"
  cp samples/Chord.XA "$sample_wavs/"
  (cd "$sample_wavs" && "$2" Chord.XA >/dev/null)
}
same_wavs() {
  cmp "$sample_wavs/Chord.XA#0.wav" "$1/Chord.XA#0.wav" &&
    cmp "$sample_wavs/Chord.XA#1.wav" "$1/Chord.XA#1.wav"
}
