#!/usr/bin/env bash
# Configures and builds one tree: build.sh [release|o3|asan|tsan] [TARGET...]
# (o3: CMake's Release flags, -O3, whose deeper inlining must add no warning;
# tsan: ThreadSanitizer, for the tests that draw on several threads)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
jobs=$(nproc)
case "$kind" in
  release) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  o3) dir=build-o3; flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DTK_SANITIZE=ON -DTK_BUILD_BENCH=OFF) ;;
  tsan) dir=build-tsan; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTK_TSAN=ON -DTK_BUILD_BENCH=OFF) ;;
  *) echo "usage: $0 [release|o3|asan|tsan]" >&2; exit 2 ;;
esac
# The test command builds with warnings as errors, so none can creep in.
if [ -n "${TK_WERROR:-}" ]; then flags+=(-DTK_WERROR=ON); else flags+=(-DTK_WERROR=OFF); fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
