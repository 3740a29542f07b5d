#!/usr/bin/env bash
# Times xa2wav on a folder of many small XA files named one by one, as the
# shell hands over an unquoted *.XA, against the quoted mask that xa2wav
# matches itself. Each name is looked up directly, so the two should cost
# about the same; a scan of the folder per name would make the first grow
# with the square of the count.
# Usage: bench/many_names_bench.sh [xa2wav, default build/native/tool/xa2wav] [files, default 20000]
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${1:-build/native/tool/xa2wav}
count=${2:-20000}
work=$(mktemp -d "${TMPDIR:-/tmp}/xa_names.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A header of the text magic and no track: every file is opened and read,
# none is written, so what is timed is the finding of the files.
header='XA30\0\0\0\0\x22\x56\0\0'
for ((i = 0; i < 28; ++i)); do header+='\0'; done
mkdir "$work/games"
for ((i = 0; i < count; ++i)); do
  printf -v name '%s/games/F%05d.XA' "$work" "$i"
  printf "$header" >"$name"
done

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

names=$(seconds "$tool" "$work"/games/*.XA)
mask=$(seconds "$tool" "$work/games/*.XA")
echo "$count files: $names s named one by one, $mask s as a quoted mask," \
  "ratio $(echo "scale=2; $names / $mask" | bc)"
