#!/usr/bin/env bash
# Command 2: install, build both trees and run the whole suite: with the
# fast and with the plain reference kernels, each on every processor and on
# one thread, once under AddressSanitizer and UndefinedBehaviorSanitizer;
# the tests that draw on several threads under ThreadSanitizer; the web
# build in headless chromium against the native frames; then every fuzz
# harness for a short while (TK_FUZZ_SECONDS, default 20, all at once).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export TK_WERROR=1
scripts/build.sh release
scripts/build.sh asan
scripts/build.sh tsan test_core test_render test_surface test_effects
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
echo "== fast kernels"
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
echo "== fast kernels, one thread"
TK_THREADS=1 ctest --test-dir build --output-on-failure -j "$jobs" || status=1
echo "== plain kernels"
TK_PLAIN_KERNELS=1 ctest --test-dir build --output-on-failure -j "$jobs" || status=1
echo "== plain kernels, one thread"
TK_PLAIN_KERNELS=1 TK_THREADS=1 ctest --test-dir build --output-on-failure -j "$jobs" || status=1
echo "== sanitizers"
ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1
echo "== threads under ThreadSanitizer"
export TSAN_OPTIONS=halt_on_error=1
TK_THREADS=4 build-tsan/tests/test_core --gtest_filter='WorkerPool.*' || status=1
TK_THREADS=4 build-tsan/tests/test_render --gtest_filter='ThreadsTest.*' || status=1
TK_THREADS=4 build-tsan/tests/test_surface --gtest_filter='KernelModes/SurfaceThreads.*/packed' || status=1
TK_THREADS=4 build-tsan/tests/test_effects --gtest_filter='Grid.DeformingAndDrawingOnAnyThreadCount*' || status=1
echo "== web player in headless chromium"
# Node 20 has its WebSocket client (the DevTools protocol) behind a flag.
{ scripts/build-web.sh && node --experimental-websocket --test tests/web/; } || status=1
echo "== fuzz harnesses"
TK_FUZZ_JOBS=11 TK_BUILD_JOBS="$jobs" scripts/fuzz.sh "${TK_FUZZ_SECONDS:-20}" || status=1
exit $status
