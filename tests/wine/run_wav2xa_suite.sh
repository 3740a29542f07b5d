#!/usr/bin/env bash
# Runs the encoder's end-to-end suite against the 64-bit wav2xa.exe under
# Wine, in a private prefix; the native converter checks what it wrote. Every
# step has a time bound.
#
#   bash tests/wine/run_wav2xa_suite.sh [WINDOWS_BUILD [NATIVE_BUILD]]
#
# The defaults are the presets' folders, build/win64 and build/native.
set -euo pipefail
cd "$(dirname "$0")/../.."

windows_build=$(realpath "${1:-build/win64}")
native_build=$(realpath "${2:-build/native}")
encoder=$windows_build/encoder/wav2xa.exe
suite=$native_build/tests/wav2xa_end_to_end_test
for needed in "$encoder" "$suite"; do
  [ -f "$needed" ] || {
    echo "run_wav2xa_suite: $needed is missing; build the presets first" >&2
    exit 1
  }
done
command -v wine >/dev/null || {
  echo "run_wav2xa_suite: wine is not installed" >&2
  exit 1
}

# Always a prefix of our own, so that the teardown ends only our wineserver.
unset WINEPREFIX
source tests/wine/wine_env.sh
trap wine_teardown EXIT
wine_setup
wine_keep_server

printf -- '-- wav2xa_end_to_end under Wine\n'
WAV2XA_WINE=$encoder timeout --kill-after=10 "$(wine_seconds 900)" "$suite"
