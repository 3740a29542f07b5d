#!/usr/bin/env bash
# Runs the converter's end-to-end suites against the 64-bit TOOL.EXE under
# Wine, in a private prefix: those that the native build passes (each skips,
# with its reason, what cannot hold under Wine), then the Windows-only cases.
# Every step has a time bound.
#
#   bash tests/wine/run_converter_suites.sh [WINDOWS_BUILD [NATIVE_BUILD]]
#
# The defaults are the presets' folders, build/win64 and build/native.
set -euo pipefail
cd "$(dirname "$0")/../.."

windows_build=$(realpath "${1:-build/win64}")
native_build=$(realpath "${2:-build/native}")
tool=$windows_build/tool/TOOL.EXE
suites=(end_to_end memory_bound fault_injection windows_end_to_end)
for needed in "$tool" "${suites[@]/%/_test}"; do
  [ "$needed" = "$tool" ] || needed=$native_build/tests/$needed
  [ -f "$needed" ] || {
    echo "run_converter_suites: $needed is missing; build the presets first" >&2
    exit 1
  }
done
command -v wine >/dev/null || {
  echo "run_converter_suites: wine is not installed" >&2
  exit 1
}

# Always a prefix of our own, so that the teardown ends only our wineserver.
unset WINEPREFIX
source tests/wine/wine_env.sh
trap wine_teardown EXIT
wine_setup
wine_keep_server

export XA_TOOL_WINE=$tool
for suite in "${suites[@]}"; do
  printf -- '-- %s under Wine\n' "$suite"
  timeout --kill-after=10 900 "$native_build/tests/${suite}_test"
done
