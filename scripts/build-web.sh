#!/usr/bin/env bash
# Builds the player for the web page with Emscripten into build-web/:
# bin/demoplayer.html, demoplayer.js, demoplayer.wasm and demoplayer_page.js.
# The libraries come from Debian's source packages (scripts/web-deps.sh),
# built once and kept in build-web/deps.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-web
started=$(date +%s)
scripts/web-deps.sh "$out"
prefix="$PWD/$out/deps/prefix"
# emcc's JavaScript optimizer loads Debian's acorn module.
export NODE_PATH=/usr/share/nodejs
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
flags=(-DCMAKE_BUILD_TYPE=Release -DTK_BUILD_TESTS=OFF -DTK_BUILD_BENCH=OFF
  "-DCMAKE_CXX_FLAGS=-fexceptions -msimd128 -msse2" "-DCMAKE_PREFIX_PATH=$prefix"
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node)
if [ -n "${TK_WERROR:-}" ]; then flags+=(-DTK_WERROR=ON); else flags+=(-DTK_WERROR=OFF); fi
emcmake cmake -S . -B "$out" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$out" -j "$(nproc)" --target demoplayer
echo "-- web player in $out/bin ($(($(date +%s) - started)) s)"
