#!/usr/bin/env bash
# Command 1: install, build and play the bundled sample demo.
# With a display it opens a window; without one it renders headless and
# writes PNG frames into out/frames.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release demoplayer showcase imported_example
root=$(pwd)
# The build compiles the showcase into the build tree; without oggenc it is
# not built and the sample demo plays instead.
demo_dir=build/examples/showcase
[ -f "$demo_dir/vo.pld" ] || demo_dir=examples/sample
cd "$demo_dir"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/bin/demoplayer" --windowed vo.pld
else
  mkdir -p "$root/out/frames"
  # Five frames a second over the whole demo, its 3D parts included.
  "$root/build/bin/demoplayer" --headless --fps 5 --dump "$root/out/frames" vo.pld
  echo "frames written to $root/out/frames"
fi
