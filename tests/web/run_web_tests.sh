#!/usr/bin/env bash
# Runs the web page's suites: its modules and its WebAssembly module alone in Node.js, and
# sondrel.html in Debian's Chromium driven by playwright-core, both against
# the native programs. Needs the web build, the native build (its xa2wav,
# wav2xa and end-to-end suite, which writes the fixtures) and the npm
# packages of web/package-lock.json, which the web build fetches.
#
#   bash tests/web/run_web_tests.sh [NATIVE_BUILD] [WEB_BUILD]
#
# The defaults are build/native and build/web.
set -euo pipefail
cd "$(dirname "$0")/../.."

export SONDREL_NATIVE_BUILD=$(realpath "${1:-build/native}")
export SONDREL_WEB_BUILD=$(realpath "${2:-build/web}")
for needed in "$SONDREL_WEB_BUILD/sondrel.html" "$SONDREL_NATIVE_BUILD/tool/xa2wav" \
  "$SONDREL_NATIVE_BUILD/encoder/wav2xa" "$SONDREL_NATIVE_BUILD/tests/end_to_end_test"; do
  [ -f "$needed" ] || {
    echo "run_web_tests: $needed is missing: run the web and the native builds first" >&2
    exit 1
  }
done
[ -d web/node_modules/playwright-core ] || {
  echo "run_web_tests: web/node_modules lacks playwright-core: build the web page first" \
    "(or npm ci --prefix web)" >&2
  exit 1
}
[ -x "${SONDREL_CHROMIUM:-/usr/bin/chromium}" ] || {
  echo "run_web_tests: no Chromium at ${SONDREL_CHROMIUM:-/usr/bin/chromium}: apt-get install chromium" >&2
  exit 1
}
# One file at a time: the page's cases keep a browser busy.
node --test --test-concurrency=1 tests/web/page_modules_test.mjs tests/web/module_test.mjs tests/web/page_test.mjs
