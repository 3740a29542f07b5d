#!/usr/bin/env bash
# tests/check_includes.sh on a tiny tree: a downward include passes, and an
# upward one fails with its file and line.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_includes.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/codec" "$tree/tool/src"
printf '#pragma once\n' >"$tree/codec/nibble.h"
printf '#include <cstdint>\n#include "codec/nibble.h"\n' >"$tree/tool/src/decode.cpp"
bash "$check" "$tree"
printf '#pragma once\n#include "tool/src/decode.h"\n' >"$tree/codec/nibble.h"
if bash "$check" "$tree" >"$tree/out"; then
  echo "an upward include passed" >&2
  exit 1
fi
grep -qx 'codec/nibble.h:2: codec/ includes tool/, which is not below it' "$tree/out"
