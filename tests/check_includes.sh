#!/usr/bin/env bash
# Fails, naming file and line, where a quoted include reaches up or across the
# layer map of ARCHITECTURE.md, or names no folder from the source root.
# Usage: tests/check_includes.sh [source root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

find . \( -name build -o -name node_modules -o -name .git \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.rc' \) -print | sed 's|^\./||' | sort |
  xargs -r awk '
    BEGIN {
      # What each layer may include besides itself; a folder not named here
      # (tests, fuzz, bench, samples) may include every layer but the window.
      allowed["codec"] = ""
      allowed["platform"] = "codec"
      allowed["options"] = "codec"
      allowed["tool"] = "codec platform options"
      allowed["encoder"] = "codec platform options"
      allowed["web"] = "codec platform options tool encoder"
      allowed["frontend"] = "codec platform"
      split("codec platform options tool encoder web frontend tests fuzz bench samples", names, " ")
      for (i in names) ours[names[i]] = 1
      failed = 0
    }
    function Fail(why) {
      printf "%s:%d: %s\n", FILENAME, FNR, why
      failed = 1
    }
    match($0, /^[ \t]*#[ \t]*include[ \t]*"[^"]*"/) {
      target = substr($0, RSTART, RLENGTH)
      sub(/^[^"]*"/, "", target)
      sub(/"$/, "", target)
      to = target
      sub(/\/.*/, "", to)
      from = FILENAME
      sub(/\/.*/, "", from)
      if (index(target, "/") == 0 || !(to in ours)) {
        Fail("\"" target "\" names no folder from the source root")
        next
      }
      # The converter model of the differential fuzz target is written apart.
      if (FILENAME ~ /^fuzz\/xa_model\./ && target != "fuzz/xa_model.h") {
        Fail("the XA model includes " target ", which it must not share")
        next
      }
      if (to == from) {
        next
      }
      if (from in allowed) {
        if (index(" " allowed[from] " ", " " to " ") == 0) {
          Fail(from "/ includes " to "/, which is not below it")
        }
      } else if (to == "frontend" && FILENAME !~ /^tests\/(frontend_[^\/]*_test\.cpp|frontend_wine\/)/) {
        Fail("only the window and its tests include frontend/")
      }
    }
    END { exit failed }
  '
