#!/usr/bin/env bash
# Settings carried between Linux and Windows with regedit: the REGEDIT4 file the Linux plugin
# saves is imported by Wine's regedit as the same values, and a file Wine's regedit exports
# (version 5, UTF-16) is read by the Linux plugin, whose next save keeps every value of it.
#   regedit_interop.sh FOLDER HOST [HOST ARGUMENTS...]
# Needs wine; makes a fresh Wine prefix inside FOLDER.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$1" || exit 2
shift
export KESTRINE_WINEPREFIX=$PWD/regedit-prefix
wine_run() { "$here/../../scripts/wine-run.sh" "$@"; }
key='HKEY_CURRENT_USER\Software\Vision Thing\PSEmu Pro\GPU\Kestrine'
file=$PWD/interop.reg
winfile="Z:${file//\//\\}"  # the same file as Wine names it
export KESTRINE_REGISTRY_FILE=$file

fail=0
# The DWORD NAME of SUBKEY in the hive file, in decimal; empty when missing.
file_dword() {
  local v
  v=$(tr -d '\r' <"$file" | SECTION="[$key\\$1]" NAME="\"$2\"=dword:" awk '
    /^\[/ { inside = ($0 == ENVIRON["SECTION"]) }
    inside && index($0, ENVIRON["NAME"]) == 1 { print substr($0, length(ENVIRON["NAME"]) + 1) }' |
    tail -n 1)
  [ -n "$v" ] && echo $((16#$v))
}
wine_dword() {
  local v
  v=$(wine_run reg query "$key\\$1" /v "$2" 2>/dev/null | tr -d '\r' |
      sed -n "s/^ *$2 *REG_DWORD *0x\([0-9a-fA-F]*\).*/\1/p")
  [ -n "$v" ] && echo $((16#$v))
}
expect() {  # expect WHAT GOT WANTED
  if [ -z "$2" ] || [ "$2" != "$3" ]; then
    echo "FAIL: $1 is '$2', expected '$3'"
    fail=1
  else
    echo "ok: $1 = $3"
  fi
}

wine_run --fresh-prefix >/dev/null 2>&1 || { echo "FAIL: no Wine prefix could be made"; exit 1; }

# Linux to Windows: the file GPUshutdown saved, imported by regedit.
rm -f "$file"
out=$("$@" --init | tr -d '\r')
grep -qF "GPUinit: 0" <<<"$out" || { echo "$out"; echo "FAIL: GPUinit with softglide did not succeed"; exit 1; }
resolution=$(file_dword 0 Resolution)
rate=$(file_dword 1 "Custom FrameCap Rate")
[ -n "$resolution" ] && [ -n "$rate" ] || { echo "FAIL: GPUshutdown saved no settings in $file"; exit 1; }
wine_run regedit /s "$winfile" >/dev/null 2>&1
expect "Wine's 0\\Resolution" "$(wine_dword 0 Resolution)" "$resolution"
expect "Wine's 1\\Custom FrameCap Rate" "$(wine_dword 1 "Custom FrameCap Rate")" "$rate"

# Windows to Linux: a value changed under Wine, one out of its range (the plugin saves the
# default in its place, so the file is written again), and the host's own text values,
# exported by regedit and read by the plugin; its save keeps them all.
new_resolution=$(( resolution == 5 ? 6 : 5 ))
wine_run reg add "$key\\0" /v Resolution /t REG_DWORD /d "$new_resolution" /f >/dev/null 2>&1
wine_run reg add "$key\\1" /v "Custom FrameCap Rate" /t REG_DWORD /d 999 /f >/dev/null 2>&1
wine_run reg add 'HKCU\Software\Vision Thing\PSEmu Pro' /v BiosPath /t REG_SZ /d 'C:\psx\bios' /f >/dev/null 2>&1
wine_run reg add 'HKCU\Software\Vision Thing\PSEmu Pro' /v Plugins /t REG_EXPAND_SZ /d '%ProgramFiles%\psx' /f >/dev/null 2>&1
rm -f "$file"
wine_run regedit /e "$winfile" \
  'HKEY_CURRENT_USER\Software\Vision Thing' >/dev/null 2>&1
head -c 2 "$file" | od -An -tx1 | grep -q 'ff fe' || { echo "FAIL: regedit exported no UTF-16 file"; exit 1; }
out=$("$@" --init | tr -d '\r')
grep -qF "GPUinit: 0" <<<"$out" || { echo "$out"; echo "FAIL: GPUinit from the exported file did not succeed"; exit 1; }
head -c 8 "$file" | grep -q REGEDIT4 || { echo "FAIL: the save is not a REGEDIT4 file"; fail=1; }
expect "0\\Resolution read from Wine's export" "$(file_dword 0 Resolution)" "$new_resolution"
expect "1\\Custom FrameCap Rate saved in place of 999" "$(file_dword 1 "Custom FrameCap Rate")" "$rate"
grep -qF '"BiosPath"="C:\\psx\\bios"' "$file" || { echo "FAIL: the host's text value was not kept"; fail=1; }

# And back: the plugin's save imported again gives Wine the same values.
wine_run reg delete 'HKCU\Software\Vision Thing' /f >/dev/null 2>&1
wine_run regedit /s "$winfile" >/dev/null 2>&1
expect "Wine's 0\\Resolution after the round trip" "$(wine_dword 0 Resolution)" "$new_resolution"
expect "Wine's 1\\Custom FrameCap Rate after the round trip" "$(wine_dword 1 "Custom FrameCap Rate")" "$rate"
plugins=$(wine_run reg query 'HKCU\Software\Vision Thing\PSEmu Pro' /v Plugins 2>/dev/null | tr -d '\r' |
          sed -n 's/^ *Plugins *REG_EXPAND_SZ *//p')
expect "Wine's PSEmu Pro\\Plugins after the round trip" "$plugins" '%ProgramFiles%\psx'
[ $fail = 0 ] && echo "settings carry over between the REGEDIT4 file and Wine's registry"
exit $fail
