#!/usr/bin/env bash
# Plays the showcase headless and looping for MINUTES (default 60) and
# samples the player's resident memory every minute:
#
#   scripts/soak.sh [MINUTES]
#
# The first sample taken once the first loop has ended is the baseline;
# the run fails when a later sample is more than TK_SOAK_TOLERANCE_KB
# (default 1024) above it, or when the player stops on its own. Uses the
# release tree (scripts/build.sh release).
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
tolerance=${TK_SOAK_TOLERANCE_KB:-1024}
interval=${TK_SOAK_INTERVAL:-60}  # seconds between samples
player=${TK_SOAK_PLAYER:-$PWD/build/bin/demoplayer}
showcase=$PWD/build/examples/showcase
fps=50
[ -x "$player" ] && [ -f "$showcase/vo.pld" ] || scripts/build.sh release >/dev/null

# One loop lasts until the last part or music ends.
demo_end=$(build/bin/pldtool decompile "$showcase/vo.pld" | grep -o '"end": [0-9.e+]*' | awk '{print $2}' | sort -g | tail -1)
loop_frames=$(awk -v e="$demo_end" -v f="$fps" 'BEGIN { printf "%d", e * f + 1 }')
# How long one loop takes here, so that the baseline comes after it.
loop_line=$(cd "$showcase" && "$player" --headless --fps "$fps" --frames "$loop_frames" vo.pld 2>&1 | tail -1)
loop_seconds=$(echo "$loop_line" | awk '{print $4}')
echo "one loop: $demo_end s of demo, $loop_line"

log=$(mktemp)
# Frames enough for a player far faster than real time (100,000 a second):
# the run is ended here once the time is up.
(cd "$showcase" && exec "$player" --headless --loop --fps "$fps" --frames $((minutes * 60 * 100000 + loop_frames)) vo.pld) >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$log"' EXIT

start=$(date +%s)
baseline=""
status=0
printf '%8s %12s %10s\n' minute rss_kb growth_kb
for ((sample = 1; sample * interval <= minutes * 60; ++sample)); do
  sleep "$interval"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the player stopped after $(( $(date +%s) - start )) s:" >&2
    tail -5 "$log" >&2
    exit 1
  fi
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  elapsed=$(( $(date +%s) - start ))
  if [ -z "$baseline" ] && awk -v e="$elapsed" -v l="$loop_seconds" 'BEGIN { exit !(e > l) }'; then
    baseline=$rss
  fi
  growth=$([ -n "$baseline" ] && echo $(( rss - baseline )) || echo "-")
  printf '%8s %12s %10s\n' "$(awk -v s="$sample" -v i="$interval" 'BEGIN { printf "%.1f", s * i / 60 }')" "$rss" "$growth"
  if [ -n "$baseline" ] && (( rss - baseline > tolerance )); then status=1; fi
done
if [ -z "$baseline" ]; then
  echo "no sample came after the first loop ($loop_seconds s): run longer" >&2
  exit 1
fi
(( status )) && echo "resident memory grew by more than $tolerance KB after the first loop" >&2
exit $status
