#!/usr/bin/env bash
# tests/check_includes.sh on a tiny tree: downward includes pass, and each
# forbidden one fails with its file and line.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_includes.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/codec" "$tree/tool/src" "$tree/fuzz"
printf '#pragma once\n' >"$tree/codec/nibble.h"
printf '#include <cstdint>\n#include "codec/nibble.h"\n' >"$tree/tool/src/decode.cpp"
printf '#include "fuzz/xa_model.h"\n' >"$tree/fuzz/xa_model.cpp"
bash "$check" "$tree"

# FILE gets LINE as its second line; the check must fail with REPORT alone.
expect_refused() {
  local file=$1 line=$2 report=$3 kept
  kept=$(cat "$tree/$file")
  printf '%s\n%s\n' "$kept" "$line" >"$tree/$file"
  if bash "$check" "$tree" >"$tree/out"; then
    echo "passed: $line in $file" >&2
    exit 1
  fi
  [ "$(cat "$tree/out")" = "$report" ] || {
    echo "for $line in $file: $(cat "$tree/out"), want $report" >&2
    exit 1
  }
  printf '%s\n' "$kept" >"$tree/$file"
}
expect_refused codec/nibble.h '#include "tool/src/decode.h"' \
  'codec/nibble.h:2: codec/ includes tool/, which is not below it'
expect_refused fuzz/xa_model.cpp '#include "codec/nibble.h"' \
  'fuzz/xa_model.cpp:2: the XA model includes codec/nibble.h, which it must not share'
expect_refused tool/src/decode.cpp '#include "nibble.h"' \
  'tool/src/decode.cpp:3: "nibble.h" names no folder from the source root'
