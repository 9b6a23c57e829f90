#!/usr/bin/env bash
# GPU dumps recorded from a running game: the built-in demo, played through each way a host
# hands the GPU its words, and every regression stream are played with KESTRINE_GPUDUMP set;
# each recording must pass the strict GPUDUMP check and, replayed, present the same frames
# (their hashes) and leave the same VRAM as the live run. A recording to a full disk stops
# without stopping the game.
#   recording_replays.sh FOLDER HOST [HOST ARGUMENTS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$1" || exit 2
shift
run() {
  if [[ $1 == *.exe ]]; then "$here/../../scripts/wine-run.sh" "$@"; else "$@"; fi
}
fail=0
# The frame and VRAM hash lines of a run's output.
hashes() { tr -d '\r' <"$1" | grep -E '^(frame [0-9]+ |vram: )'; }
for mode in mem port slice chain; do
  rm -rf "live-$mode" "replay-$mode" "rec-$mode.gpudump"
  mkdir -p "live-$mode" "replay-$mode"
  if ! KESTRINE_GPUDUMP="rec-$mode.gpudump" run "$@" --gp0-via "$mode" --out "live-$mode" >"live-$mode.txt"; then
    echo "FAIL: the recorded run through $mode did not succeed"
    fail=1
    continue
  fi
  if [ ! -s "rec-$mode.gpudump" ]; then
    echo "FAIL: the run through $mode recorded nothing"
    fail=1
    continue
  fi
  if ! run "$@" --check-dump "rec-$mode.gpudump" >/dev/null; then
    echo "FAIL: the recording through $mode is not a strict GPUDUMP v1r1 file"
    run "$@" --check-dump "rec-$mode.gpudump" | tr -d '\r' | head -5
    fail=1
  fi
  if ! run "$@" --stream "rec-$mode.gpudump" --out "replay-$mode" >"replay-$mode.txt"; then
    echo "FAIL: the replay of the recording through $mode did not succeed"
    fail=1
  elif ! cmp -s "live-$mode/vram.raw" "replay-$mode/vram.raw"; then
    echo "FAIL: the replay of the recording through $mode leaves other VRAM than the live run"
    fail=1
  elif [[ $1 != *.exe ]] && { ! diff <(hashes "live-$mode.txt") <(hashes "replay-$mode.txt") >/dev/null ||
                                [ -z "$(hashes "live-$mode.txt")" ]; }; then
    # (Under Wine the frames a run presents can depend on when the virtual display hands
    # the window the focus, which releases the card; VRAM does not.)
    echo "FAIL: the replay of the recording through $mode presents other frames than the live run"
    fail=1
  fi
done
# Every regression stream, recorded as it plays and replayed (natively: under Wine the
# demo's runs above show the recording works, and each run costs a Wine start).
streams=()
[[ $1 == *.exe ]] || streams=("$here"/../streams/*.gpudump)
for stream in "${streams[@]}"; do
  name=$(basename "$stream" .gpudump)
  cp "$stream" "stream-$name.gpudump"
  rm -f "rec-$name.gpudump"
  if ! KESTRINE_GPUDUMP="rec-$name.gpudump" run "$@" --stream "stream-$name.gpudump" >"live-$name.txt" ||
     ! run "$@" --stream "rec-$name.gpudump" >"replay-$name.txt"; then
    echo "FAIL: the recorded run or the replay of $name did not succeed"
    fail=1
  elif ! diff <(hashes "live-$name.txt") <(hashes "replay-$name.txt") >/dev/null; then
    echo "FAIL: the recording of $name replays to other frames or VRAM than the live run"
    diff <(hashes "live-$name.txt") <(hashes "replay-$name.txt") | head -6
    fail=1
  fi
done
# A recording that cannot be written stops; the game runs on.
if [ -w /dev/full ] && [[ $1 != *.exe ]]; then
  rm -rf live-full && mkdir -p live-full
  if ! KESTRINE_GPUDUMP=/dev/full run "$@" --out live-full >/dev/null; then
    echo "FAIL: a recording to a full disk stopped the run"
    fail=1
  elif ! cmp -s live-mem/vram.raw live-full/vram.raw; then
    echo "FAIL: a recording to a full disk changed what the run drew"
    fail=1
  fi
fi
[ $fail = 0 ] && echo "recordings replay to the VRAM of the live run"
exit $fail
