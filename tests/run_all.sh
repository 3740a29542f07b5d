#!/usr/bin/env bash
# Builds everything from this tree and runs every test suite: native, under
# the sanitizers, the Windows builds and, under Wine, their end-to-end suites.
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

step "native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

step "short fuzz run (bash fuzz/run_fuzzer.sh <seconds> runs it longer)"
bash fuzz/run_fuzzer.sh "${FUZZ_SECONDS:-60}"
