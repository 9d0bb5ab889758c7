#!/usr/bin/env bash
# Command 2: install, build both trees and run the whole suite: once with
# the fast kernels, once with the plain reference kernels, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; the web build in headless
# chromium against the native frames; then every fuzz harness for a short
# while (TK_FUZZ_SECONDS, default 20, all at once).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export TK_WERROR=1
scripts/build.sh release
scripts/build.sh asan
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
echo "== fast kernels"
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
echo "== plain kernels"
TK_PLAIN_KERNELS=1 ctest --test-dir build --output-on-failure -j "$jobs" || status=1
echo "== sanitizers"
ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1
echo "== web player in headless chromium"
# Node 20 has its WebSocket client (the DevTools protocol) behind a flag.
{ scripts/build-web.sh && node --experimental-websocket --test tests/web/; } || status=1
echo "== fuzz harnesses"
TK_FUZZ_JOBS=11 TK_BUILD_JOBS="$jobs" scripts/fuzz.sh "${TK_FUZZ_SECONDS:-20}" || status=1
exit $status
