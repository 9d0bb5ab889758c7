#!/usr/bin/env bash
# Seed corpora for the harnesses: fuzz/make_seeds.sh OUT SHOWCASE PLDTOOL
# (make_import_seeds is taken from PLDTOOL's folder)
#
# Small files of every kind each harness reads: the showcase's script,
# pictures, scenes and music, the texts in fuzz/texts and files written here by
# ImageMagick, sox, oggenc, lame and zip. Made again on every run (quick).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$1"
mkdir -p "$1"
out=$(cd "$1" && pwd) showcase=$(cd "$2" && pwd) pldtool=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"/{fuzz_script,fuzz_targa,fuzz_jpeg,fuzz_archive,fuzz_chunks,fuzz_music,fuzz_pld_compile,fuzz_pld_decompile,fuzz_scene,fuzz_tkf_text,fuzz_import}
quiet() { "$@" >/dev/null 2>&1; }

# Texts and scripts: the showcase and the small texts, each compiled.
cp "$here"/texts/*.json "$here/../examples/showcase/showcase.json" "$out/fuzz_pld_compile/"
for text in "$out"/fuzz_pld_compile/*.json; do
  name=$(basename "$text" .json)
  quiet "$pldtool" compile "$text" -o "$out/fuzz_script/$name.pld" || true
done
cp "$showcase/vo.pld" "$out/fuzz_script/showcase.pld"
cp "$out"/fuzz_script/*.pld "$out/fuzz_chunks/"
cp "$out"/fuzz_script/*.pld "$out/fuzz_pld_decompile/"

# Pictures: small Targas of both types and depths, small JPEGs.
convert=/usr/bin/convert-im6.q16
quiet "$convert" -size 8x6 gradient:red-blue -alpha set -channel A -evaluate set 50% "$tmp/a.png"
quiet "$convert" "$tmp/a.png" -depth 8 "$out/fuzz_targa/plain32.tga"
quiet "$convert" "$tmp/a.png" -alpha off -depth 8 "$out/fuzz_targa/plain24.tga"
quiet "$convert" "$tmp/a.png" -compress RLE "$out/fuzz_targa/rle32.tga"
quiet "$convert" "$tmp/a.png" -alpha off -compress RLE "$out/fuzz_targa/rle24.tga"
cp "$showcase/stripes.tga" "$out/fuzz_targa/"
quiet "$convert" -size 16x8 plasma:fractal -seed 1 "$out/fuzz_jpeg/colour.jpg" || quiet "$convert" "$tmp/a.png" "$out/fuzz_jpeg/colour.jpg"
quiet "$convert" "$tmp/a.png" -colorspace Gray "$out/fuzz_jpeg/grey.jpg"
quiet "$convert" "$tmp/a.png" -interlace JPEG "$out/fuzz_jpeg/progressive.jpg"
cp "$showcase/backdrop.jpg" "$out/fuzz_jpeg/"

# Archives: stored and deflated members with the names the harness asks for.
mkdir -p "$tmp/zip/pics"
cp "$showcase/vo.pld" "$tmp/zip/vo.pld"
cp "$out/fuzz_targa/rle24.tga" "$tmp/zip/logo.tga"
cp "$out/fuzz_jpeg/grey.jpg" "$tmp/zip/pics/backdrop.jpg"
(cd "$tmp/zip" && quiet zip -q -X "$out/fuzz_archive/deflated.pac" vo.pld logo.tga pics/backdrop.jpg &&
  quiet zip -q -X -0 "$out/fuzz_archive/stored.pac" logo.tga)

# Models for the importer's conversion: one or two of each kind of the assimp
# test set (when installed), read by assimp and written in the harness's form.
models=/usr/share/assimp/models
seeder=$(dirname "$pldtool")/make_import_seeds
if [ -d "$models" ] && [ -x "$seeder" ]; then
  quiet "$seeder" "$out/fuzz_import" "$models"/glTF2/BoxTextured-glTF/BoxTextured.gltf \
    "$models"/glTF2/simple_skin/simple_skin.gltf "$models"/Collada/duck.dae "$models"/Collada/lights.dae \
    "$models"/Collada/teapots.DAE "$models"/OBJ/spider.obj "$models"/3DS/TargetCameraAnim.3ds \
    "$models"/3DS/fels.3ds "$models"/X/anim_test.x "$models"/FBX/spider.fbx "$models"/PLY/cube_uv.ply \
    "$models"/AC/openLine.ac "$models"/MD2/faerie.md2 "$models"/glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf || true
fi
printf '\x00\x00' >"$out/fuzz_import/empty.scene"

# Scenes: the showcase's TKF files, when the build made any.
for scene in "$showcase"/*.tkf; do
  [ -f "$scene" ] && cp "$scene" "$out/fuzz_scene/" && cp "$scene" "$out/fuzz_tkf_text/"
done

# Music: one byte for the extension (0 .ogg, 1 .mp3, 2 .mod), then the file.
quiet sox -n -r 44100 -c 2 -b 16 -e signed-integer "$tmp/tone.wav" synth 0.3 sine 440
quiet oggenc -Q -s 1 -q 0 -o "$tmp/tone.ogg" "$tmp/tone.wav"
quiet lame --quiet -b 32 "$tmp/tone.wav" "$tmp/tone.mp3"
music() { { printf "\\x$1"; cat "$2"; } >"$out/fuzz_music/$3"; }
if [ -s "$tmp/tone.ogg" ]; then music 00 "$tmp/tone.ogg" tone.ogg; fi
if [ -s "$tmp/tone.mp3" ]; then music 01 "$tmp/tone.mp3" tone.mp3; fi
music 02 "$showcase/tune.mod" tune.mod
exit 0
