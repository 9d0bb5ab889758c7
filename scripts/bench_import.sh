#!/usr/bin/env bash
# The importer on a large model: writes a sphere of FACES triangles (default
# 1,000,000) as an OBJ, imports it with tkftool and plays it headless, and
# prints the import's time and peak memory per million faces and the
# player's time per frame for it.
#
#   scripts/bench_import.sh [FACES] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
faces=1000000
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift ;;
    [0-9]*) faces=$1 ;;
    *) echo "usage: $0 [FACES] [--build DIR]" >&2; exit 2 ;;
  esac
  shift
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A latitude-longitude sphere: rings × segments quads, two triangles each.
segments=$(awk -v f="$faces" 'BEGIN { print int(sqrt(f)) }')
rings=$(( (faces / 2 + segments - 1) / segments ))
awk -v rings="$rings" -v segs="$segments" 'BEGIN {
  pi = 3.14159265358979
  for (r = 0; r <= rings; ++r) for (s = 0; s <= segs; ++s) {
    t = pi * r / rings; p = 2 * pi * s / segs
    printf "v %.6f %.6f %.6f\n", sin(t) * cos(p), cos(t), sin(t) * sin(p)
  }
  for (r = 0; r < rings; ++r) for (s = 0; s < segs; ++s) {
    a = r * (segs + 1) + s + 1; b = a + segs + 1
    printf "f %d %d %d\nf %d %d %d\n", a, a + 1, b, a + 1, b + 1, b
  }
}' >"$work/sphere.obj"
made=$(( rings * segments * 2 ))

/usr/bin/time -f "%e %M" -o "$work/import.time" "$build/bin/tkftool" import "$work/sphere.obj" -o "$work/sphere.tkf" \
  --max-faces $(( made + 1 )) >"$work/import.txt"
read -r seconds kilobytes <"$work/import.time"
meshes=$("$build/bin/tkftool" dump "$work/sphere.tkf" | awk '/^meshes:/ { print $2 }')

# Frame time: the difference between a long and a short run, so that the
# scene's loading is left out.
play() {
  local start end
  start=$(date +%s.%N)
  "$build/bin/demoplayer" --headless --scene "$work/sphere.tkf" --frames "$1" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
short=$(play 1)
long=$(play 21)

awk -v f="$made" -v s="$seconds" -v k="$kilobytes" -v m="$meshes" -v a="$short" -v b="$long" 'BEGIN {
  printf "model:                %d faces, written as %d meshes\n", f, m
  printf "import:               %.2f s, %.1f s per million faces\n", s, s * 1e6 / f
  printf "import peak memory:   %.0f MB, %.0f MB per million faces\n", k / 1024, k / 1024 * 1e6 / f
  printf "player load + 1 frame: %.2f s\n", a
  printf "player frame:         %.1f ms\n", (b - a) / 20 * 1000
}'
