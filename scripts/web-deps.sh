#!/usr/bin/env bash
# Builds the libraries of the web player for WebAssembly from Debian's own
# source packages, the same versions as the native build links:
#   zlib with minizip, libjpeg-turbo, libpng   (the pictures, the archives)
#   libogg, libvorbis, libmpg123, libopenmpt   (the sound)
# and takes nlohmann's JSON headers as Debian installs them.
# Sources land in build-web/deps/src, the static libraries and headers in
# build-web/deps/prefix; a library already built is not built again.
# Usage: scripts/web-deps.sh [BUILD_WEB_DIR]
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
root="$(cd "$(dirname "$0")/.." && pwd)"
library=""
if [ "${1:-}" = --library ]; then
  # One library's build, in a process of its own so that its first failing
  # command stops it.
  library=$2
  shift 2
fi
out="$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)"
deps="$out/deps"
src="$deps/src"
prefix="$deps/prefix"
logs="$deps/logs"
mkdir -p "$src" "$prefix/include" "$prefix/lib/pkgconfig" "$logs"
jobs=$(nproc)

# Debian's Node modules hold the acorn parser that emcc's optimizer loads.
export NODE_PATH=/usr/share/nodejs
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# The same float rules as the player: no contraction into fused operations.
export CFLAGS="-O2 -ffp-contract=off"
export CXXFLAGS="-O2 -ffp-contract=off"
# Configure checks run their test programs in Node, which loads a .wasm from a
# file path only when it is compiled synchronously.
export LDFLAGS="-sWASM_ASYNC_COMPILATION=0"

# The deb-src line of the release the machine runs, once.
ensure_source_list() {
  if apt-get source --print-uris -qq zlib >/dev/null 2>&1; then
    return
  fi
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  local SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $SUDO apt-get update -qq
}

# Unpacks Debian's source package $1 (its patches applied) and prints its folder.
unpack() {
  local package=$1
  local dir
  dir=$(find "$src" -maxdepth 1 -type d -name "$2-*" | head -n 1)
  if [ -z "$dir" ]; then
    (cd "$src" && apt-get source -qq "$package" >"$logs/source-$package.log" 2>&1)
    dir=$(find "$src" -maxdepth 1 -type d -name "$2-*" | head -n 1)
  fi
  echo "$dir"
}

# Builds library $1 unless its stamp says it is done.
step() {
  local name=$1
  local stamp="$deps/$name.done"
  [ -f "$stamp" ] && return 0
  echo "-- building $name for WebAssembly"
  if ! "$self" --library "$name" "$out" >"$logs/$name.log" 2>&1; then
    echo "error: building $name failed; see $logs/$name.log" >&2
    tail -n 20 "$logs/$name.log" >&2
    return 1
  fi
  touch "$stamp"
}

cmake_install() {
  local source=$1 build=$2
  shift 2
  emcmake cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH \
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node "$@"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

# zlib and minizip: Debian's source drops the files zlib's own CMake build
# wants, so both are compiled here as plain static libraries.
static_library() {
  local name=$1 dir=$2
  shift 2
  local build="$deps/build/$name"
  mkdir -p "$build"
  for f in "$@"; do
    # The headers a configure would find on this system.
    emcc $CFLAGS -DHAVE_UNISTD_H -DHAVE_STDARG_H -I"$prefix/include" -c "$dir/$f.c" -o "$build/$f.o"
  done
  emar rcs "$prefix/lib/lib$name.a" "$build"/*.o
}

build_zlib() {
  local dir
  dir=$(unpack zlib zlib)
  cp "$dir/zlib.h" "$prefix/include/"
  # As zlib's configure does on a system with these headers.
  sed -e 's/#ifdef HAVE_UNISTD_H/#if 1/' -e 's/#ifdef HAVE_STDARG_H/#if 1/' \
    "$dir/zconf.h" >"$prefix/include/zconf.h"
  static_library z "$dir" adler32 compress crc32 deflate gzclose gzlib gzread gzwrite \
    infback inffast inflate inftrees trees uncompr zutil
  cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
Name: zlib
Description: zlib compression library
Version: 1.2.13
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
EOF
}

# minizip has no build of its own here: its reading and writing halves
# compiled into one static library, headers where Debian puts them.
build_minizip() {
  local dir
  dir=$(unpack zlib zlib)/contrib/minizip
  mkdir -p "$prefix/include/minizip"
  static_library minizip "$dir" ioapi unzip zip mztools
  cp "$dir"/{ioapi,unzip,zip,mztools,crypt}.h "$prefix/include/minizip/"
  cat >"$prefix/lib/pkgconfig/minizip.pc" <<EOF
prefix=$prefix
Name: minizip
Description: zip archive reading and writing
Version: 1.2.13
Requires: zlib
Libs: -L\${prefix}/lib -lminizip
Cflags: -I\${prefix}/include/minizip
EOF
}

build_jpeg() {
  local dir
  dir=$(unpack libjpeg-turbo libjpeg-turbo)
  cmake_install "$dir" "$deps/build/jpeg" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include"
}

build_png() {
  local dir
  dir=$(unpack libpng1.6 libpng1.6)
  cmake_install "$dir" "$deps/build/png" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DCMAKE_INSTALL_LIBDIR=lib
}

build_ogg() {
  local dir
  dir=$(unpack libogg libogg)
  cmake_install "$dir" "$deps/build/ogg" -DINSTALL_DOCS=OFF -DCMAKE_INSTALL_LIBDIR=lib
}

build_vorbis() {
  local dir
  dir=$(unpack libvorbis libvorbis)
  cmake_install "$dir" "$deps/build/vorbis" -DCMAKE_INSTALL_LIBDIR=lib
}

autotools_configure() {
  local dir=$1
  shift
  local build
  build="$deps/build/$(basename "$dir")"
  mkdir -p "$build"
  (cd "$build" && emconfigure "$dir/configure" --prefix="$prefix" \
    --disable-shared --enable-static "$@")
}

build_mpg123() {
  local dir
  dir=$(unpack mpg123 mpg123)
  autotools_configure "$dir" --with-cpu=generic_fpu --disable-modules --with-audio=dummy \
    --disable-network
  # The library alone: the command-line player around it needs audio devices.
  local build="$deps/build/$(basename "$dir")"
  (cd "$build" && emmake make -j "$jobs" src/libmpg123/libmpg123.la &&
    emmake make install-pkgconfigDATA install-includeHEADERS install-nodist_includeHEADERS &&
    cp src/libmpg123/.libs/libmpg123.a "$prefix/lib/")
}

# The script's text form is read with nlohmann's JSON, a header-only library:
# Debian's headers, for the build of the script's compiler.
build_json() {
  cp -r /usr/include/nlohmann "$prefix/include/"
}

build_openmpt() {
  local dir
  dir=$(unpack libopenmpt libopenmpt)
  autotools_configure "$dir" --disable-openmpt123 --disable-examples --disable-tests \
    --disable-doxygen-doc --without-portaudio --without-portaudiocpp --without-pulseaudio \
    --without-sndfile --without-flac --without-sdl2
  (cd "$deps/build/$(basename "$dir")" && emmake make -j "$jobs" && emmake make install)
}

if [ -n "$library" ]; then
  "build_$library"
  exit 0
fi
ensure_source_list
started=$(date +%s)
# Four independent chains side by side; libopenmpt needs them all.
(step zlib && step minizip && step png) &
zlib_chain=$!
(step jpeg && step json) &
jpeg_chain=$!
(step ogg && step vorbis) &
ogg_chain=$!
step mpg123 &
mpg123_chain=$!
status=0
for chain in $zlib_chain $jpeg_chain $ogg_chain $mpg123_chain; do
  wait "$chain" || status=1
done
((status == 0)) || exit 1
step openmpt
# Static libraries only: what each needs below it is needed by whoever links it.
sed -i -e 's/^Requires.private:/Requires:/' "$prefix"/lib/pkgconfig/*.pc
echo "-- web libraries ready in $prefix ($(($(date +%s) - started)) s)"
