#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the player and the test suite need.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libasound2-dev zlib1g-dev libminizip-dev libjpeg62-turbo-dev libpng-dev
  libopenmpt-dev libvorbis-dev libmpg123-dev
  libcli11-dev nlohmann-json3-dev
  # model import: assimp reads the models, stb decodes and writes their pictures
  libassimp-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libosmesa6-dev
  # the import benchmark: peak memory and timing
  time bc
  # the fuzz harnesses: clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
  # test set-up: reference encoders, decoders and image tools, a virtual display
  xvfb xauth matchbox-window-manager imagemagick zip unzip vorbis-tools sox lame mpg123 openmpt123 ffmpeg
  # the scene viewer's window test: real key presses and mouse moves
  xdotool
  # third-party models in many formats for the importer tests
  assimp-testmodels
  # the web build (scripts/build-web.sh): Emscripten, the acorn parser its
  # optimizer loads, apt-get source's unpacker; the browser of its tests
  emscripten node-acorn dpkg-dev chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
