#!/usr/bin/env bash
# Builds everything from this tree and runs every test suite: native, the
# 32-bit Linux build under qemu-i386, under the sanitizers, the fuzz targets,
# the Windows builds, the release packages installed and run as users get them,
# then every Wine suite against the 64-bit and the 32-bit Windows programs (the
# 32-bit ones in the guest kernel of tests/guest where this kernel runs no
# 32-bit process, or always with SONDREL_GUEST=1).
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-2}

step() { printf '\n== %s\n' "$*"; }

step "packages"
bash tests/install_packages.sh

step "native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

step "32-bit Linux build (i386, static): its unit suites under qemu-i386-static, then the converter suites against its xa2wav"
cmake --preset linux32 >/dev/null
cmake --build --preset linux32 -j "$jobs"
ctest --preset linux32 -j "$jobs"
timeout --kill-after=30 900 bash tests/linux32/run_converter_suites.sh build/linux32 build/native

step "native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

# The differential targets compare with a plain model of the rules, so that a
# wrong answer is a finding as a crash is.
for target in xa_file xa_differential wav_reader wav_differential; do
  step "short fuzz run of $target (bash fuzz/run_fuzzer.sh $target <seconds> runs it longer)"
  bash fuzz/run_fuzzer.sh "$target" "${FUZZ_SECONDS:-60}"
done

step "Windows builds: 32-bit and 64-bit (MinGW-w64)"
for preset in win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

step "Windows programs import only system DLLs"
windows_programs() { find "$1" -path '*/CMakeFiles' -prune -o -iname '*.exe' -print; }
mapfile -t programs32 < <(windows_programs build/win32)
mapfile -t programs64 < <(windows_programs build/win64)
bash tests/check_windows_imports.sh i686-w64-mingw32-objdump "${programs32[@]}"
bash tests/check_windows_imports.sh x86_64-w64-mingw32-objdump "${programs64[@]}"

step "release packages (cmake --workflow --preset release), checked as users get them"
cmake --workflow --preset release
timeout --kill-after=30 900 bash tests/packages/check_packages.sh build/release/packages

step "the web page: sondrel.html (preset web), its module in Node.js and the page in Chromium"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
timeout --kill-after=30 1200 bash tests/web/run_web_tests.sh build/native build/web

version=$(sed -n 's/^project(sondrel VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
release_zip() { echo "build/release/packages/sondrel-$version-$1.zip"; }

step "every Wine suite against the 64-bit programs: converter, encoder, window, unpacked ZIP"
timeout --kill-after=30 2700 bash tests/wine/run_windows_suites.sh build/win64 "$(release_zip win64)"

source tests/wine/route32.sh
wine32_check
route=$(wine32_route)
in_guest=(bash tests/guest/run_in_guest.sh)
if [ "$route" = kernel ]; then
  way="this machine's kernel runs 32-bit processes"
  runner=()
elif [ "${SONDREL_GUEST:-0}" = 1 ]; then
  way="in the guest kernel of tests/guest, as SONDREL_GUEST=1 asks"
  runner=("${in_guest[@]}")
else
  way="in the guest kernel of tests/guest: this machine's kernel runs no 32-bit process"
  runner=("${in_guest[@]}")
fi
step "every Wine suite against the 32-bit programs, $way"
timeout --kill-after=30 4500 "${runner[@]}" \
  bash tests/wine/run_windows_suites.sh build/win32 "$(release_zip win32)"

if [ "$route" = kernel ]; then
  step "the 32-bit converter's end-to-end suite in the guest kernel too, so that way keeps working"
  timeout --kill-after=30 1800 "${in_guest[@]}" \
    bash tests/wine/run_converter_suites.sh build/win32 build/native end_to_end
fi
