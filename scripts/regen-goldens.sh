#!/usr/bin/env bash
# Makes the regression corpus again: the streams in tests/streams/ (from the seeded
# generator) and their golden hashes (every presented frame, every read-back, VRAM at the
# end), from the plugin the working tree builds. So that someone looks before the new
# goldens are accepted, it also replays every stream with the plugin and softglide of a base
# revision and writes, for every frame and VRAM that changed, a side-by-side picture
# (before | after | changed pixels in magenta) and one HTML page of them all.
#
#   scripts/regen-goldens.sh [--base REV]    compare with REV (default: main)
#   scripts/regen-goldens.sh --no-compare    only write the streams and goldens
#
# Then open build/golden-diff/index.html, check that every change is one you meant, and
# commit tests/streams/ with your change, saying in the message which pictures changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
base=main
compare=1
while [ $# -gt 0 ]; do
  case $1 in
    --base) base=$2; shift 2 ;;
    --no-compare) compare=0; shift ;;
    *) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
jobs=${JOBS:-4}
out=$root/build/golden-diff
rm -rf "$out"
mkdir -p "$out/after" "$out/before" "$out/diff" "$out/registry"

cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs" --target kestrine-host gpuKestrine glide3x generate_streams e2e_folders >/dev/null
host=$root/build/native/host/kestrine-host
build/native/tests/generate_streams tests/streams

# replay NAME PLUGIN GLIDE_FOLDER SIDE: hashes into $out/SIDE/NAME.txt, pictures beside them.
replay() {
  local name=$1 plugin=$2 glide=$3 side=$4
  local dir=$out/$side/$name
  mkdir -p "$dir"
  rm -f "$out/registry/$name.reg"
  (cd "$dir" && LD_LIBRARY_PATH=$glide KESTRINE_REGISTRY_FILE=$out/registry/$name.reg \
     "$host" --plugin "$plugin" --stream "$root/tests/streams/$name.gpudump" --frames-out "$dir" --out "$dir") \
    >"$dir/output.txt" 2>&1 || { cat "$dir/output.txt"; echo "regen-goldens: the $side replay of $name failed"; exit 1; }
  grep -E '^(frame [0-9]+ after retrace |read back |vram: |GPUreadStatus: )' "$dir/output.txt" >"$out/$side/$name.txt" || true
}

names=()
for f in tests/streams/*.gpudump; do names+=("$(basename "$f" .gpudump)"); done
for name in "${names[@]}"; do
  replay "$name" "$root/build/native/src/libgpuKestrine.so" "$root/build/native/e2e/softglide" after
  cp "$out/after/$name.txt" "tests/streams/$name.golden"
done
echo "wrote ${#names[@]} streams and their goldens in tests/streams/"
[ $compare = 1 ] || exit 0

# The base revision's plugin and softglide, built apart from the working tree (one build
# folder per commit: the extracted files carry the commit's time, so a folder is never
# reused for another commit).
commit=$(git rev-parse --verify "$base^{commit}")
based=$root/build/golden-base/$commit
if [ ! -f "$based/build/src/libgpuKestrine.so" ]; then
  rm -rf "$based"
  mkdir -p "$based/src"
  git archive "$commit" | tar -x -C "$based/src"
  cmake -S "$based/src" -B "$based/build" -DCMAKE_BUILD_TYPE=Release -DKESTRINE_TESTS=OFF >/dev/null
  cmake --build "$based/build" -j "$jobs" --target gpuKestrine glide3x >/dev/null
fi
for name in "${names[@]}"; do
  replay "$name" "$based/build/src/libgpuKestrine.so" "$based/build/softglide" before
done

# What changed, stream by stream: frames by number, then VRAM.
page=$out/index.html
{
  echo "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Golden changes against $base</title>"
  echo "<style>body{font-family:sans-serif}img{max-width:100%;image-rendering:pixelated}td{vertical-align:top}</style></head><body>"
  echo "<h1>Replays that changed against $base</h1><p>Each picture: before | after | changed pixels (magenta).</p>"
} >"$page"
changed=0
hash_of() { grep -E "^$2" "$1" | head -n 1 | awk '{print $NF}'; }
for name in "${names[@]}"; do
  before=$out/before/$name.txt after=$out/after/$name.txt
  cmp -s "$before" "$after" && continue
  changed=$((changed + 1))
  echo "<h2>$name</h2><pre>$(diff "$before" "$after" || true)</pre>" >>"$page"
  frames=$(grep -cE '^frame ' "$after" || true)
  before_frames=$(grep -cE '^frame ' "$before" || true)
  [ "$before_frames" -gt "$frames" ] && frames=$before_frames
  for ((n = 1; n <= frames; n++)); do
    [ "$(hash_of "$before" "frame $n ")" = "$(hash_of "$after" "frame $n ")" ] && continue
    png=$(printf 'frame-%04d.png' "$n")
    pixels=$(python3 scripts/side_by_side.py "$out/before/$name/$png" "$out/after/$name/$png" "$out/diff/$name-$png")
    echo "<h3>frame $n: $pixels pixels differ</h3><img src=\"diff/$name-$png\">" >>"$page"
  done
  if [ "$(hash_of "$before" vram:)" != "$(hash_of "$after" vram:)" ]; then
    pixels=$(python3 scripts/side_by_side.py "$out/before/$name/vram.png" "$out/after/$name/vram.png" "$out/diff/$name-vram.png")
    echo "<h3>VRAM: $pixels pixels differ</h3><img src=\"diff/$name-vram.png\">" >>"$page"
  fi
done
[ $changed = 0 ] && echo "<p>Nothing changed.</p>" >>"$page"
echo "</body></html>" >>"$page"
echo "$changed of ${#names[@]} streams replay differently from $base; see $page"
