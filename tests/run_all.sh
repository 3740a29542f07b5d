#!/usr/bin/env bash
# Builds everything from this tree and runs every test suite: native, the
# 32-bit Linux build under qemu-i386, under the sanitizers, the fuzz targets,
# the release builds of both Windows widths and the web page, the release
# packages installed and run as users get them, then every Wine suite against
# the 64-bit and the 32-bit Windows programs of the release (the 32-bit ones
# in the guest kernel of tests/guest where this kernel runs no 32-bit
# process, or always with SONDREL_GUEST=1), and the web page's suites.
#
#   bash tests/run_all.sh          JOBS=N sets the processors used (all by default)
#
# Each thing is built once: the suites test the release build's programs, and
# the release packages are made from those same builds. Steps that need not
# wait for each other run side by side: the 32-bit Windows suites start as
# soon as the release's 32-bit programs and the native programs that drive
# them exist, and the 32-bit Linux build before the rest of the release. Each
# step's line gives its wall time and its processes' processor time (of those
# it waits for: a wineserver's is not counted). Each step writes its output to
# build/logs/<step>.log; the log of a failed step is shown at the end, and the
# last lines name every step that failed. Long fuzzing and the benchmarks run
# only by hand (fuzz/run_fuzzer.sh, bench/README.md).
set -uo pipefail
cd "$(dirname "$0")/.."

processors=${JOBS:-$(nproc)}
logs=build/logs
version=$(sed -n 's/^project(sondrel VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
packages=build/release/packages
release_zip() { echo "$packages/sondrel-$version-$1.zip"; }
run_started=$SECONDS

# The steps: each one a function, run in the background with its output in
# its log. step_done waits for one, and tells of every step as it ends.
declare -A step_title step_reported step_of_pid
steps=()
failed=()
# User and system seconds of a shell's children, from what `times` wrote.
cpu_seconds() {
  tail -n 1 "$1" | awk '{ n = 0; for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] }
    printf "%d", n }'
}
start_step() {
  local name=$1 title=$2
  shift 2
  steps+=("$name")
  step_title[$name]=$title
  printf -- '-- %s: started at %d s\n' "$title" $((SECONDS - run_started))
  (
    started=$SECONDS
    "$@" </dev/null >"$logs/$name.log" 2>&1
    status=$?
    # The processor time of the step's processes, which on a machine of few
    # processors says more of what the step costs than its wall time.
    times >"$logs/$name.times"
    echo "$status $((SECONDS - started)) $(cpu_seconds "$logs/$name.times")" >"$logs/$name.status"
    exit "$status"
  ) &
  step_of_pid[$!]=$name
}
report_step() {
  local name=$1 status seconds cpu
  step_reported[$name]=1
  read -r status seconds cpu <"$logs/$name.status"
  if [ "$status" = 0 ]; then
    printf -- '-- %s: passed in %d s (%d s of processor time)\n' "${step_title[$name]}" \
      "$seconds" "$cpu"
    # A suite's own closing lines, such as ctest's count of tests.
    grep -E 'tests passed|tests failed|passed:|PASSED|^# (pass|fail) ' "$logs/$name.log" |
      tail -n 3 | sed 's/^/     /'
  else
    printf -- '-- %s: FAILED (status %s) after %d s; its log is shown at the end\n' \
      "${step_title[$name]}" "$status" "$seconds"
    failed+=("$name")
  fi
}
step_done() {
  local name=$1 pid status
  while [ -z "${step_reported[$name]:-}" ]; do
    pid=
    wait -n -p pid "${!step_of_pid[@]}"
    [ -n "$pid" ] || return 1
    report_step "${step_of_pid[$pid]}"
    unset "step_of_pid[$pid]"
  done
  read -r status _ <"$logs/$name.status"
  return "$status"
}
run_step() { start_step "$@" && step_done "$1"; }

# What the run ends with: every failed step's log, then a table of every
# step's time, then one line that counts them and names the failures.
finish() {
  local name status seconds cpu
  for name in "${failed[@]}"; do
    printf '\n==== %s (%s), the last 400 lines of %s\n' "${step_title[$name]}" "$name" \
      "$logs/$name.log"
    tail -n 400 "$logs/$name.log"
  done
  printf '\n== the steps, longest first (whole run: %d s on %d processors; wall, then processor time)\n' \
    $((SECONDS - run_started)) "$processors"
  for name in "${steps[@]}"; do
    if [ -f "$logs/$name.status" ]; then
      read -r status seconds cpu <"$logs/$name.status"
      printf '%6d s %6d s  %-6s %s\n' "$seconds" "$cpu" \
        "$([ "$status" = 0 ] && echo passed || echo FAILED)" "${step_title[$name]}"
    else
      printf '%6s   %6s    %-6s %s\n' - - "not run" "${step_title[$name]}"
    fi
  done | sort -rn
  local passed=$((${#steps[@]} - ${#failed[@]}))
  echo
  if [ ${#failed[@]} -gt 0 ]; then
    printf 'run_all: failed steps: %s\n' "${failed[*]}"
  fi
  printf 'steps: %d passed, %d failed\n' "$passed" "${#failed[@]}"
  [ ${#failed[@]} -eq 0 ]
}
# A step that the rest cannot do without ends the run, after the steps
# already started have ended.
stop_after() {
  local name
  printf -- '-- %s failed: the steps that need it cannot run\n' "${step_title[$1]}"
  steps_done
  finish
  exit 1
}
# Waits for every step started and not yet waited for.
steps_done() {
  local name
  for name in "${steps[@]}"; do
    [ -n "${step_reported[$name]:-}" ] || step_done "$name"
  done
}

# The suites run side by side, so that one program may take several times as
# long as alone: their time bounds, which are there to end a hang, stretch.
export SONDREL_TEST_TIME_SCALE=${SONDREL_TEST_TIME_SCALE:-4}
# So does a new Wine prefix's boot, which in the guest kernel beside the other
# steps can take more than Wine's own five minutes.
export SONDREL_WINEBOOT_SECONDS=${SONDREL_WINEBOOT_SECONDS:-900}

rm -rf "$logs"
mkdir -p "$logs"
printf '== Sondrel: every build and suite, on %d processors\n' "$processors"

run_step packages "the packages the builds and tests need" bash tests/install_packages.sh ||
  stop_after packages

# First what the 32-bit Windows suites, the longest, need: the native programs
# and suites that drive them, then the release's 32-bit Windows programs and
# their ZIP.
build_native_drivers() {
  cmake --preset native && cmake --build --preset native -j "$processors" --target xa2wav wav2xa \
    end_to_end_test memory_bound_test fault_injection_test windows_end_to_end_test \
    wav2xa_end_to_end_test
}
run_step native_drivers "native build: the programs and suites that drive the Windows programs" \
  build_native_drivers || stop_after native_drivers
build_release_win32() {
  cmake --preset release &&
    cmake --build --preset release --target release_win32 -j "$processors" &&
    cpack --preset release-win32
}
run_step release_win32 "release build: 32-bit Windows and its ZIP" build_release_win32 ||
  stop_after release_win32

source tests/wine/route32.sh
route=$(wine32_route)
# The guest kernel's suites are the longest; ahead of the other steps for the
# processors (as root; elsewhere nice says it cannot and runs them as they are).
in_guest=(nice -n -5 bash tests/guest/run_in_guest.sh)
# In the guest, suites side by side where there are processors to spare:
# under software emulation each one keeps about one of them busy. On two, the
# run is bound by its work, and side by side gained nothing but time bounds
# run out.
side_by_side=$((processors < 4 ? 1 : 3))
if [ "$route" = kernel ]; then
  way="this machine's kernel runs 32-bit processes"
else
  if [ "${SONDREL_GUEST:-0}" = 1 ]; then
    way="in the guest kernel of tests/guest, as SONDREL_GUEST=1 asks"
  else
    way="in the guest kernel of tests/guest: this machine's kernel runs no 32-bit process"
  fi
  way="$way ($(bash tests/guest/run_in_guest.sh --way); $side_by_side suites at a time)"
  runner=(env SONDREL_WINE_SIDE_BY_SIDE="$side_by_side" "${in_guest[@]}")
fi
# The guest's suites start from a prefix made here, in seconds rather than
# the guest's minutes; in /var/tmp, since the guest has a /tmp of its own.
in_guest_from_a_prefix() {
  local prefix status made_from=$SECONDS
  prefix=$(mktemp -d /var/tmp/sondrel-wine-prefix.XXXXXX)
  bash tests/wine/make_wine_prefix.sh "$prefix" &&
    echo "-- a Wine prefix for the guest, made here in $((SECONDS - made_from)) s" &&
    SONDREL_WINE_TEMPLATE=$prefix "$@"
  status=$?
  rm -rf "$prefix"
  return "$status"
}
wine32() {
  wine32_check || return 1
  if [ "$route" = kernel ]; then
    timeout --kill-after=30 4500 bash tests/wine/run_windows_suites.sh build/release/win32 \
      "$(release_zip win32)"
  else
    in_guest_from_a_prefix timeout --kill-after=30 4500 "${runner[@]}" \
      bash tests/wine/run_windows_suites.sh build/release/win32 "$(release_zip win32)"
  fi
}
start_step wine32 "every Wine suite against the 32-bit programs, $way" wine32
if [ "$route" = kernel ]; then
  start_step guest_end_to_end \
    "the 32-bit converter's end-to-end suite in the guest kernel too, so that way keeps working" \
    in_guest_from_a_prefix timeout --kill-after=30 1800 "${in_guest[@]}" \
    bash tests/wine/run_converter_suites.sh build/release/win32 build/native end_to_end
fi

build_native() { cmake --build --preset native -j "$processors"; }
run_step native_build "native build: the rest" build_native || stop_after native_build
start_step native_tests "native unit and end-to-end suites (ctest)" \
  ctest --preset native -j "$processors"

# The 32-bit Linux suites under emulation are as long as the guest's: they
# start before the rest of the release is built.
linux32() {
  cmake --preset linux32 && cmake --build --preset linux32 -j "$processors" &&
    ctest --preset linux32 -j "$processors" &&
    timeout --kill-after=30 3600 bash tests/linux32/run_converter_suites.sh build/linux32 build/native
}
start_step linux32 "32-bit Linux build (i386, static): its unit suites under qemu-i386-static, then the converter suites against its xa2wav" \
  linux32

# The rest of the release: the 64-bit Windows programs, the web page (its web
# ZIP is made as it builds) and the Linux programs, then their packages: the
# release workflow's configure, build and package steps, one at a time.
build_release() {
  cmake --build --preset release -j "$processors" &&
    cpack --preset release-win64 && cpack --preset release-linux
}
run_step release "release build: 64-bit Windows, the web page, Linux, their packages" \
  build_release || stop_after release

windows_imports() {
  local width programs
  for width in 32 64; do
    mapfile -t programs < <(find "build/release/win$width" -path '*/CMakeFiles' -prune -o \
      -iname '*.exe' -print)
    [ "$width" = 32 ] && objdump=i686-w64-mingw32-objdump || objdump=x86_64-w64-mingw32-objdump
    bash tests/check_windows_imports.sh "$objdump" "${programs[@]}" || return 1
  done
}
start_step windows_imports "Windows programs import only system DLLs" windows_imports
start_step packages_check "release packages, checked as users get them" \
  timeout --kill-after=30 900 bash tests/packages/check_packages.sh "$packages"
start_step wine64 "every Wine suite against the 64-bit programs: converter, encoder, window, unpacked ZIP" \
  timeout --kill-after=30 2700 bash tests/wine/run_windows_suites.sh build/release/win64 \
  "$(release_zip win64)"
# The page's suite waits on Chromium with the browser's own fixed time bounds,
# which the guest's suites side by side at nice -5 outran on two processors:
# it shares their place ahead of the rest.
start_step web "the web page: its module in Node.js and sondrel.html in Chromium" \
  timeout --kill-after=30 2400 nice -n -5 bash tests/web/run_web_tests.sh build/native \
  build/release/web

sanitize() {
  cmake --preset sanitize && cmake --build --preset sanitize -j "$processors" &&
    ctest --preset sanitize -j "$processors"
}
start_step sanitize "native suites under AddressSanitizer and UndefinedBehaviorSanitizer" sanitize

# The differential targets compare with a plain model of the rules, so that a
# wrong answer is a finding as a crash is. Built once, then run side by side,
# half a minute each: from the seeds alone they find every fault planted in
# the decoder within a tenth of a second (docs/robustness.md).
fuzz() {
  local target status=0
  JOBS=$processors bash fuzz/run_fuzzer.sh --build || return 1
  for target in xa_file xa_differential wav_reader wav_differential; do
    SONDREL_FUZZ_BUILT=1 bash fuzz/run_fuzzer.sh "$target" "${FUZZ_SECONDS:-30}" \
      >"$logs/fuzz_$target.log" 2>&1 &
  done
  for target in xa_file xa_differential wav_reader wav_differential; do
    wait -n || status=1
  done
  for target in xa_file xa_differential wav_reader wav_differential; do
    echo "-- $target (bash fuzz/run_fuzzer.sh $target <seconds> runs it longer)"
    tail -n 12 "$logs/fuzz_$target.log"
  done
  return "$status"
}
start_step fuzz "short fuzz runs of the four targets, side by side" fuzz

steps_done
finish
