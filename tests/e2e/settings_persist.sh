#!/usr/bin/env bash
# GPUshutdown saves the settings into the registry, and the next GPUinit reads them again:
# values changed in the registry between two runs survive the second run's save, and a
# value out of its range is ignored (the default is saved in its place).
# Under Wine the real registry is read and changed with `wine reg`; natively the REGEDIT4
# file named by KESTRINE_REGISTRY_FILE is.
#   settings_persist.sh FOLDER HOST [HOST ARGUMENTS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$1" || exit 2
shift
key='HKEY_CURRENT_USER\Software\Vision Thing\PSEmu Pro\GPU\Kestrine'

if [[ $1 == *.exe ]]; then
  wine_run() { "$here/../../scripts/wine-run.sh" "$@"; }
  run() { wine_run "$@"; }
  clear_key() { wine_run reg delete "$key" /f >/dev/null 2>&1 || true; }
  # get SUBKEY NAME -> decimal value, empty when missing
  get() {
    local v
    v=$(wine_run reg query "$key\\$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *REG_DWORD *0x\([0-9a-fA-F]*\).*/\1/p")
    [ -n "$v" ] && echo $((16#$v))
  }
  set_value() { wine_run reg add "$key\\$1" /v "$2" /t REG_DWORD /d "$3" /f >/dev/null; }
else
  file=${KESTRINE_REGISTRY_FILE:?KESTRINE_REGISTRY_FILE must name the hive file}
  run() { "$@"; }
  clear_key() { rm -f "$file"; }
  get() {
    local v
    v=$(tr -d '\r' <"$file" | SECTION="[$key\\$1]" NAME="\"$2\"=dword:" awk '
      /^\[/ { inside = ($0 == ENVIRON["SECTION"]) }
      inside && index($0, ENVIRON["NAME"]) == 1 { print substr($0, length(ENVIRON["NAME"]) + 1) }' |
      tail -n 1)
    [ -n "$v" ] && echo $((16#$v))
  }
  # A hand edit: a later section of the same key adds to it, a later value replaces.
  set_value() { printf '[%s\\%s]\r\n"%s"=dword:%08x\r\n\r\n' "$key" "$1" "$2" "$3" >>"$file"; }
fi

fail=0
check() {  # check SUBKEY NAME EXPECTED
  local got
  got=$(get "$1" "$2")
  if [ "$got" != "$3" ]; then
    echo "FAIL: $1\\$2 is '${got}', expected $3"
    fail=1
  else
    echo "ok: $1\\$2 = $3"
  fi
}

clear_key
# The values this test writes (another screen resolution among them) must not reach the
# tests that run after it in the same registry.
trap clear_key EXIT
out=$(run "$@" --init | tr -d '\r')
echo "$out"
grep -qF "GPUinit: 0" <<<"$out" || { echo "FAIL: GPUinit with softglide did not succeed"; exit 1; }

resolution=$(get 0 Resolution)
rate=$(get 1 "Custom FrameCap Rate")
if [ -z "$resolution" ] || [ -z "$rate" ]; then
  echo "FAIL: GPUshutdown saved no settings under $key"
  exit 1
fi
echo "saved: 0\\Resolution = $resolution, 1\\Custom FrameCap Rate = $rate"

new_resolution=$(( resolution == 5 ? 6 : 5 ))
set_value 0 Resolution "$new_resolution"
set_value 0 "Custom FrameCap Rate" 77
set_value 1 "Custom FrameCap Rate" 999
out=$(run "$@" --init | tr -d '\r')
echo "$out"
check 0 Resolution "$new_resolution"
check 0 "Custom FrameCap Rate" 77
check 1 "Custom FrameCap Rate" "$rate"
exit $fail
