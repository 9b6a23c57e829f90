#!/usr/bin/env bash
# Keys pressed on the host window while the built-in demo plays change the pictures the
# plugin presents, and only from the retrace they were pressed before: "Menu Scroll"
# (Delete) puts the menu line on screen, holding "Show VRAM" (Control) shows VRAM, letting it
# go gives the game's picture back, and a key with no function (A) changes nothing. The
# presented frames are compared by the hashes kestrine-host prints for them.
#   hotkeys_picture.sh FOLDER HOST [HOST ARGUMENTS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$1" || exit 2
shift
run() {
  if [[ $1 == *.exe ]]; then "$here/../../scripts/wine-run.sh" "$@"; else "$@"; fi
}
# The hashes of the frames presented after each retrace: "RETRACE HASH" lines.
frames() {
  run "$@" --frames 8 | tr -d '\r' | sed -n 's/^frame [0-9]* after retrace \([0-9]*\): \(.*\)$/\1 \2/p'
}
fail=0
check() {  # check WHAT CONDITION...
  local what=$1
  shift
  if ! "$@"; then echo "FAIL: $what"; fail=1; fi
}
same() { [ "$1" = "$2" ]; }
differ() { [ "$1" != "$2" ]; }
before() { awk -v n="$2" '$1 < n' <<<"$1"; }
from() { awk -v n="$2" '$1 >= n' <<<"$1"; }

base=$(frames "$@")
echo "without keys:"; echo "$base"
check "the demo presents frames after retrace 4" [ -n "$(from "$base" 4)" ]
menu=$(frames "$@" --key 4:0x2E)
other=$(frames "$@" --key 4:0x41)
held=$(frames "$@" --key-down 4:0x11)
released=$(frames "$@" --key-down 4:0x11 --key-up 5:0x11)
echo "Delete before retrace 4:"; echo "$menu"
echo "Control held from retrace 4:"; echo "$held"
check "a key with no function changes no frame" same "$other" "$base"
check "frames before the key are the same" same "$(before "$menu" 4)" "$(before "$base" 4)"
check "Delete changes the frames from retrace 4" differ "$(from "$menu" 4)" "$(from "$base" 4)"
check "frames before Control are the same" same "$(before "$held" 4)" "$(before "$base" 4)"
check "holding Control changes the frames" differ "$(from "$held" 5)" "$(from "$base" 5)"
check "after Control is let go the game's frames come back" \
  same "$(from "$released" 7)" "$(from "$base" 7)"
[ $fail = 0 ] && echo "hotkeys change the pictures as expected"
exit $fail
