#!/usr/bin/env bash
# The streams the generator makes now are the committed ones, byte for byte.
#   check_generated.sh GENERATOR STREAM_FOLDER SCRATCH_FOLDER
set -uo pipefail
generator=$1 committed=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
"$generator" "$scratch" >/dev/null || exit 1
fail=0
for f in "$scratch"/*.gpudump; do
  name=$(basename "$f")
  if ! cmp -s "$f" "$committed/$name"; then
    echo "FAIL: $name differs from the committed stream (scripts/regen-goldens.sh makes it again)"
    fail=1
  fi
done
for f in "$committed"/*.gpudump; do
  [ -e "$scratch/$(basename "$f")" ] || { echo "FAIL: $(basename "$f") is no longer generated"; fail=1; }
done
[ $fail = 0 ] && echo "every committed stream is what the generator makes"
exit $fail
