#!/usr/bin/env bash
# Plays the built-in demo, and the corpus stream of loads and stores at every edge of VRAM,
# through every way a host hands the GPU its words (GPUwriteDataMem, GPUwriteData word by
# word, DMA slices, DMA chains; through the exports and through the entries psepInitialize
# puts in the host record; reads by the matching read path), and the demo once more from a
# GPUDUMP file the first run wrote. Every run of a stream must leave the same VRAM and read
# back the same words.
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
edges=$here/../streams/transfer_edges.gpudump
for stream in demo edges; do
  for mode in "${modes[@]}" file; do rm -rf "$stream-via-$mode"; done
done
rm -f demo.gpudump
for stream in demo edges; do
  for mode in "${modes[@]}"; do
    dir=$stream-via-$mode
    mkdir -p "$dir"
    extra=()
    [ "$stream" = demo ] && [ "$mode" = mem ] && extra+=(--write-stream demo.gpudump)
    [ "$stream" = edges ] && extra+=(--stream "$edges")
    case $mode in table-*) extra+=(--table); esac
    if ! run "$@" --gp0-via "${mode#table-}" --out "$dir" "${extra[@]}" | tr -d '\r' >"$dir/log.txt"; then
      cat "$dir/log.txt"
      echo "FAIL: the $stream run through $mode did not succeed"
      fail=1
    fi
    grep -E '^read back ' "$dir/log.txt" >"$dir/read-backs.txt"
  done
done
mkdir -p demo-via-file
if ! run "$@" --stream demo.gpudump --out demo-via-file | tr -d '\r' >demo-via-file/log.txt; then
  cat demo-via-file/log.txt
  echo "FAIL: the run from demo.gpudump did not succeed"
  fail=1
fi
grep -E '^read back ' demo-via-file/log.txt >demo-via-file/read-backs.txt
if [ "$(wc -l <edges-via-mem/read-backs.txt)" -ne 12 ]; then
  echo "FAIL: the edges stream read back $(wc -l <edges-via-mem/read-backs.txt) stores, not its 12"
  fail=1
fi
for stream in demo edges; do
  others=("${modes[@]:1}")
  [ "$stream" = demo ] && others+=(file)
  for mode in "${others[@]}"; do
    if ! cmp -s "$stream-via-mem/vram.raw" "$stream-via-$mode/vram.raw"; then
      echo "FAIL: VRAM after the $stream run through $mode differs from the run through GPUwriteDataMem"
      fail=1
    fi
    if ! cmp -s "$stream-via-mem/read-backs.txt" "$stream-via-$mode/read-backs.txt"; then
      echo "FAIL: the $stream run through $mode read back other words than the run through GPUwriteDataMem"
      diff "$stream-via-mem/read-backs.txt" "$stream-via-$mode/read-backs.txt" | head -5
      fail=1
    fi
  done
done
[ $fail = 0 ] && echo "all deliveries leave the same VRAM and read back the same words"
exit $fail
