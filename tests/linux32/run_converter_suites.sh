#!/usr/bin/env bash
# Runs the converter's end-to-end suites against the 32-bit xa2wav, and the
# encoder's against the 32-bit wav2xa, under qemu-i386-static: the native
# suites drive them, as the Wine run drives TOOL.EXE, and each skips, with its
# reason, what cannot hold under the emulator. Every step has a time bound.
#
#   bash tests/linux32/run_converter_suites.sh [LINUX32_BUILD [NATIVE_BUILD]]
#
# The defaults are the presets' folders, build/linux32 and build/native.
set -euo pipefail
cd "$(dirname "$0")/../.."

linux32_build=$(realpath "${1:-build/linux32}")
native_build=$(realpath "${2:-build/native}")
tool=$linux32_build/tool/xa2wav
suites=(end_to_end memory_bound fault_injection large_track)
for needed in "$tool" "${suites[@]/%/_test}"; do
  [ "$needed" = "$tool" ] || needed=$native_build/tests/$needed
  [ -f "$needed" ] || {
    echo "run_converter_suites: $needed is missing; build the presets first" >&2
    exit 1
  }
done
command -v qemu-i386-static >/dev/null || {
  echo "run_converter_suites: qemu-i386-static is not installed (package qemu-user-static)" >&2
  exit 1
}

export XA_TOOL_QEMU_I386=$tool
for suite in "${suites[@]}"; do
  printf -- '-- %s against the 32-bit converter\n' "$suite"
  timeout --kill-after=10 900 "$native_build/tests/${suite}_test"
done
printf -- '-- wav2xa_end_to_end against the 32-bit encoder\n'
# Longer: the best quality under the emulator takes minutes on a busy machine.
WAV2XA_QEMU_I386=$linux32_build/encoder/wav2xa \
  timeout --kill-after=10 2400 "$native_build/tests/wav2xa_end_to_end_test"
