#!/usr/bin/env bash
# Builds everything from this tree and runs every test suite: native, the
# 32-bit Linux build under qemu-i386, under the sanitizers, the Windows builds
# and, under Wine, their end-to-end suites; then the release packages,
# installed and run as users get them.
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

step "short fuzz run (bash fuzz/run_fuzzer.sh <seconds> runs it longer)"
bash fuzz/run_fuzzer.sh "${FUZZ_SECONDS:-60}"

step "short fuzz run of the encoder's WAV reader (bash fuzz/run_wav_reader_fuzzer.sh <seconds>)"
bash fuzz/run_wav_reader_fuzzer.sh "${FUZZ_SECONDS:-60}"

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

step "converter end-to-end suites under Wine (64-bit TOOL.EXE; the 32-bit one is built only)"
timeout --kill-after=30 1800 bash tests/wine/run_converter_suites.sh build/win64 build/native

step "the window (sondrel) under Wine and Xvfb: resources of both builds, then its real window"
timeout --kill-after=30 900 bash tests/frontend_wine/run.sh build/win64/sondrel-window.png

step "the encoder's end-to-end suite under Wine (64-bit wav2xa.exe)"
timeout --kill-after=30 1200 bash tests/wine/run_wav2xa_suite.sh build/win64 build/native

step "release packages (cmake --workflow --preset release), installed and run as users get them"
cmake --workflow --preset release
timeout --kill-after=30 900 bash tests/packages/check_packages.sh build/release/packages
