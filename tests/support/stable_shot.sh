#!/bin/sh
# Writes the X screen to a PNG once two grabs in a row agree, since a loaded
# machine may take a while to draw the answer to a key:
# stable_shot.sh WxH OUT.png
size=$1
out=$2
dir=$(mktemp -d)
import -window root -depth 8 "rgb:$dir/last.rgb"
for i in $(seq 40); do
  sleep 0.25
  import -window root -depth 8 "rgb:$dir/now.rgb"
  cmp -s "$dir/last.rgb" "$dir/now.rgb" && break
  mv "$dir/now.rgb" "$dir/last.rgb"
done
# A screen that never settles is shot as last seen.
[ -f "$dir/now.rgb" ] || mv "$dir/last.rgb" "$dir/now.rgb"
convert -size "$size" -depth 8 "rgb:$dir/now.rgb" "$out"
rm -rf "$dir"
