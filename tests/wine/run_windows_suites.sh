#!/usr/bin/env bash
# Every Wine suite against one width's Windows programs: the converter's, the
# encoder's, the window's and, given its ZIP, the unpacked release. One prefix
# is made first (or given in $SONDREL_WINE_TEMPLATE, made by
# tests/wine/make_wine_prefix.sh) and each suite starts from a copy of it.
# Every suite runs, and the status is non-zero when any failed.
#
#   bash tests/wine/run_windows_suites.sh WINDOWS_BUILD [ZIP]
#
# SONDREL_WINE_SIDE_BY_SIDE=N runs N suites at a time, the longest first, each
# one's output shown whole as it ends: in the guest kernel's software
# emulation a suite keeps about one processor busy.
set -uo pipefail
cd "$(dirname "$0")/../.."

[ $# -ge 1 ] || { echo "usage: run_windows_suites.sh WINDOWS_BUILD [ZIP]" >&2; exit 2; }
build=$1
zip=${2:-}
name=$(basename "$build")

source tests/wine/wine_env.sh
started=$SECONDS
if [ -n "${SONDREL_WINE_TEMPLATE:-}" ]; then
  template=$SONDREL_WINE_TEMPLATE
  made_here=
  echo "-- $name: the Wine prefix made before, $template"
else
  template=$(mktemp -d /tmp/sondrel-wine-template.XXXXXX)
  made_here=$template
  trap 'rm -rf "$made_here"' EXIT
  bash tests/wine/make_wine_prefix.sh "$template" || exit 1
  export SONDREL_WINE_TEMPLATE=$template
  echo "-- $name: a Wine prefix in $((SECONDS - started)) s"
fi

failed=()
side_by_side=${SONDREL_WINE_SIDE_BY_SIDE:-1}
outputs=$(mktemp -d /tmp/sondrel-wine-suites.XXXXXX)
trap 'rm -rf "$made_here" "$outputs"' EXIT
declare -A title_of_pid=()
# Tells of one suite that has ended, with its output when it ran beside others.
suite_ended() {
  local pid=$1 status=$2 number=${title_of_pid[$1]%%:*} title=${title_of_pid[$1]#*:}
  unset "title_of_pid[$pid]"
  if [ "$side_by_side" -gt 1 ]; then
    echo "-- $name: $title"
    cat "$outputs/$number.log"
  fi
  echo "-- $name: $title took $(cat "$outputs/$number.seconds") s"
  [ "$status" = 0 ] || failed+=("$title")
}
wait_for_suite() {
  local pid status=0
  wait -n -p pid "${!title_of_pid[@]}" || status=$?
  suite_ended "$pid" "$status"
}
suites=0
# Side by side each suite takes longer: its bound stretches as much.
suite() {
  local title=$1 seconds=$(($2 * side_by_side)) number=$suites
  shift 2
  suites=$((suites + 1))
  while [ ${#title_of_pid[@]} -ge "$side_by_side" ]; do
    wait_for_suite
  done
  if [ "$side_by_side" -gt 1 ]; then
    exec {output}>"$outputs/$number.log"
  else
    echo "-- $name: $title"
    exec {output}>&1
  fi
  (
    started=$SECONDS
    status=0
    timeout --kill-after=30 "$seconds" "$@" >&"$output" 2>&1 || status=$?
    echo $((SECONDS - started)) >"$outputs/$number.seconds"
    exit "$status"
  ) &
  exec {output}>&-
  title_of_pid[$!]="$number:$title"
}
# The longest first, so that the short ones fill in beside them.
suite "the encoder's suite" 1800 bash tests/wine/run_wav2xa_suite.sh "$build" build/native
suite "the converter's suites" 2400 bash tests/wine/run_converter_suites.sh "$build" build/native
suite "the window" 1200 bash tests/frontend_wine/run.sh "$build"
suite "xa2wav.exe and wav2xa.exe: Unicode paths, safe writes" 900 \
  bash tests/wine/run_unicode_paths_suite.sh "$build" build/native
[ -z "$zip" ] || suite "the unpacked ZIP" 900 bash tests/packages/check_zip_under_wine.sh "$zip" "$build"
while [ ${#title_of_pid[@]} -gt 0 ]; do
  wait_for_suite
done

if [ ${#failed[@]} -gt 0 ]; then
  printf 'run_windows_suites: %s failed: %s\n' "$name" "${failed[*]}" >&2
  exit 1
fi
echo "run_windows_suites: every suite of $name passed"
