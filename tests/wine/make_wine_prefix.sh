#!/usr/bin/env bash
# Makes a Wine prefix in FOLDER for the Wine suites to start from, readable by
# every user (the converter's suites run as nobody when started as root).
#
#   bash tests/wine/make_wine_prefix.sh FOLDER
#
# A prefix is the same whether the kernel runs 32-bit processes or not: Wine's
# 64-bit boot lays out the 32-bit half too. So one made here serves the 32-bit
# programs in the guest kernel of tests/guest, where a new prefix takes
# minutes.
set -uo pipefail
cd "$(dirname "$0")/../.."

[ $# -eq 1 ] || { echo "usage: make_wine_prefix.sh FOLDER" >&2; exit 2; }
export WINEPREFIX=$1
source tests/wine/wine_env.sh
# Once more on a failure: on a busy machine the guest kernel's Wine may give up
# waiting for its own services.
for attempt in 1 2; do
  SONDREL_WINEBOOT_SECONDS=${SONDREL_WINEBOOT_SECONDS:-900} wine_setup && break
  timeout 60 wineserver -k 2>/dev/null
  rm -rf "${WINEPREFIX:?}"/* "$WINEPREFIX"/.[!.]*
  [ "$attempt" = 2 ] && exit 1
  echo "-- the Wine prefix again, after a failure"
done
timeout 60 wineserver -k 2>/dev/null
chmod -R go+rX "$WINEPREFIX"
