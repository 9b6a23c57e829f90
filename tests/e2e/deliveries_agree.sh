#!/usr/bin/env bash
# Plays the built-in demo through every way a host hands the GPU its words (GPUwriteDataMem,
# GPUwriteData word by word, DMA slices, DMA chains; through the exports and through the
# entries psepInitialize puts in the host record) and once more from a GPUDUMP file the
# first run wrote; every run must leave the same VRAM.
#   deliveries_agree.sh FOLDER HOST [HOST ARGUMENTS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$1" || exit 2
shift
run() {
  if [[ $1 == *.exe ]]; then "$here/../../scripts/wine-run.sh" "$@"; else "$@"; fi
}
fail=0
modes=(mem port slice chain table-port table-slice table-chain)
for mode in "${modes[@]}" file; do rm -rf "via-$mode"; done
rm -f demo.gpudump
for mode in "${modes[@]}"; do
  mkdir -p "via-$mode"
  extra=()
  [ "$mode" = mem ] && extra=(--write-stream demo.gpudump)
  case $mode in table-*) extra=(--table); esac
  if ! run "$@" --gp0-via "${mode#table-}" --out "via-$mode" "${extra[@]}" | tr -d '\r'; then
    echo "FAIL: the run through $mode did not succeed"
    fail=1
  fi
done
mkdir -p via-file
if ! run "$@" --stream demo.gpudump --out via-file | tr -d '\r'; then
  echo "FAIL: the run from demo.gpudump did not succeed"
  fail=1
fi
for mode in "${modes[@]:1}" file; do
  if ! cmp -s via-mem/vram.raw "via-$mode/vram.raw"; then
    echo "FAIL: VRAM after the run through $mode differs from the run through GPUwriteDataMem"
    fail=1
  fi
done
[ $fail = 0 ] && echo "all deliveries leave the same VRAM"
exit $fail
