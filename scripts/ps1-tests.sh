#!/usr/bin/env bash
# Replays the console's drawing tests (tests/ps1-tests/streams, everything drawn off screen)
# through kestrine-host, the plugin and softglide, and prints per test the share of VRAM
# pixels whose colour differs from the VRAM captured on a console. Leaves vram.png and a
# diff.ppm (differences in red) per test in the output folder.
#
#   scripts/ps1-tests.sh [--streams] [--check] [BUILD_DIR [OUT_DIR]]
#                                         (default build/native, BUILD_DIR/ps1-tests)
#
# The captures are read from $KESTRINE_PS1_TESTS, by default the shared test-data folder
# beside the project. With --streams the streams are first rebuilt from their description.
# With --check the run fails when a test has more pixels off by more than one level than
# tests/ps1-tests/ceilings.txt allows, and exits 77 (skipped) when there are no captures.
set -euo pipefail
cd "$(dirname "$0")/.."
rebuild=0
check=0
while [ $# -gt 0 ]; do
  case "$1" in
    --streams) rebuild=1; shift ;;
    --check) check=1; shift ;;
    *) break ;;
  esac
done
build=${1:-build/native}
out=${2:-$build/ps1-tests}
captures=${KESTRINE_PS1_TESTS:-}
if [ -z "$captures" ]; then
  for c in ../shared/testdata/ps1-tests ../../shared/testdata/ps1-tests /work/shared/testdata/ps1-tests; do
    if [ -d "$c" ]; then captures=$c; break; fi
  done
fi
if [ ! -d "$captures" ]; then
  echo "ps1-tests: no captures (set KESTRINE_PS1_TESTS)" >&2
  [ $check = 1 ] && exit 77
  exit 1
fi
build=$(cd "$build" && pwd)
tool=$build/tests/ps1-tests
[ -x "$tool" ] || { echo "ps1-tests: build $tool first" >&2; exit 1; }
if [ $rebuild = 1 ]; then "$tool" streams tests/ps1-tests/streams "$captures"; fi
mkdir -p "$out"
export LD_LIBRARY_PATH="$build/softglide${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export KESTRINE_REGISTRY_FILE=:memory:
printf '%-18s %s\n' test "differing pixels"
for stream in tests/ps1-tests/streams/*.gpudump; do
  name=$(basename "$stream" .gpudump)
  mkdir -p "$out/$name"
  "$build/host/kestrine-host" --plugin "$build/src/libgpuKestrine.so" --stream "$stream" \
    --out "$out/$name" > "$out/$name/host.log" 2>&1
  result=$("$tool" score "$captures/$name/vram.png" "$out/$name/vram.raw" "$out/$name/diff.ppm")
  printf '%-18s %s\n' "$name" "$result"
  if [ $check = 1 ]; then
    far=$(echo "$result" | sed -n 's/.*, *\([0-9]*\) by more than one level.*/\1/p')
    ceiling=$(awk -v n="$name" '$1 == n { print $2 }' tests/ps1-tests/ceilings.txt)
    if [ -z "$far" ] || [ -z "$ceiling" ] || [ "$far" -gt "$ceiling" ]; then
      echo "ps1-tests: $name has ${far:-?} pixels off by more than one level, at most ${ceiling:-?} allowed" >&2
      failed=1
    fi
  fi
done
exit ${failed:-0}
