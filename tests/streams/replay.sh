#!/usr/bin/env bash
# Replays one stream of the corpus with the plugin's default settings and compares what
# kestrine-host prints of it (the hash of each presented frame, of each read-back and of
# VRAM at the end, and the status word it ends with) with the stream's golden file. With
# KESTRINE_WRITE_GOLDEN=1 it writes the golden file instead; KESTRINE_REPLAY_ARGS adds host
# options (e.g. "--frames-out DIR --out DIR").
#   replay.sh STREAM GOLDEN FOLDER HOST [HOST ARGUMENTS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stream=$1 golden=$2 folder=$3
shift 3
cd "$folder" || exit 2
key='HKEY_CURRENT_USER\Software\Vision Thing\PSEmu Pro\GPU\Kestrine'
# The stream itself conforms to the standard (checked by the native build; the file is
# the same under Wine).
if [[ $1 != *.exe ]] && ! check=$("$1" --check-dump "$stream" 2>&1); then
  printf '%s\n' "$check"
  echo "FAIL: $(basename "$stream") does not conform"
  exit 1
fi
if [[ $1 == *.exe ]]; then
  # Under Wine the settings are in the prefix's registry: back to the defaults first.
  "$here/../../scripts/wine-run.sh" reg delete "$key" /f >/dev/null 2>&1 || true
  out=$("$here/../../scripts/wine-run.sh" "$@" --stream "$stream" ${KESTRINE_REPLAY_ARGS:-} 2>&1)
else
  if [ -n "${KESTRINE_REGISTRY_FILE:-}" ]; then
    mkdir -p "$(dirname "$KESTRINE_REGISTRY_FILE")"
    rm -f "$KESTRINE_REGISTRY_FILE"
  fi
  out=$("$@" --stream "$stream" ${KESTRINE_REPLAY_ARGS:-} 2>&1)
fi
rc=$?
out=$(printf '%s\n' "$out" | tr -d '\r')
if [ $rc != 0 ]; then
  printf '%s\n' "$out"
  echo "FAIL: kestrine-host ended with status $rc"
  exit 1
fi
got=$(printf '%s\n' "$out" | grep -E '^(frame [0-9]+ after retrace |read back |vram: |GPUreadStatus: )')
if [ "${KESTRINE_WRITE_GOLDEN:-}" = 1 ]; then
  printf '%s\n' "$got" >"$golden"
  echo "wrote $golden"
  exit 0
fi
if [ ! -f "$golden" ]; then
  echo "FAIL: no golden file $golden (scripts/regen-goldens.sh writes it)"
  exit 1
fi
if ! changes=$(diff -u "$golden" <(printf '%s\n' "$got")); then
  printf '%s\n' "$out"
  printf '%s\n' "$changes"
  echo "FAIL: the replay of $(basename "$stream") differs from $(basename "$golden")"
  echo "      (a picture changed on purpose: scripts/regen-goldens.sh, look at what changed, commit)"
  exit 1
fi
echo "$(basename "$stream"): $(printf '%s\n' "$got" | grep -c '^frame ') frames, VRAM and read-backs as in the golden file"
