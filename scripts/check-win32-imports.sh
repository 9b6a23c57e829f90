#!/usr/bin/env bash
# Shows that the Windows artifacts import system DLLs only (the C++ runtime is linked in),
# and that the plugin exports its functions by their plain names.
set -euo pipefail
dir=${1:-build/win32}
allowed='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|COMCTL32|COMDLG32|OLE32|WINMM|MSVCRT|VERSION|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
plugin=$dir/src/gpuKestrine.dll
if [ ! -f "$plugin" ]; then
  echo "$plugin is missing: build the win32 preset first" >&2
  exit 1
fi
for f in "$plugin" "$dir"/softglide/glide3x.dll "$dir"/host/kestrine-host.exe; do
  [ -f "$f" ] || continue
  echo "$f imports:"
  while read -r dll; do
    echo "  $dll"
    if ! echo "$dll" | grep -qiE "$allowed"; then
      echo "  ^ not a system DLL" >&2; status=1
    fi
  done < <(i686-w64-mingw32-objdump -p "$f" | awk '/DLL Name:/ {print $3}')
done
# The export table lists names in its "[Ordinal/Name Pointer] Table" section.
exports=$(i686-w64-mingw32-objdump -p "$plugin" | awk '/Ordinal\/Name Pointer/ {on=1; next} on && NF == 0 {on=0} on {print $NF}')
for name in PSEgetLibName GPUinit GPUopen GPUwriteDataMem GPUdmaChain GPUfreeze GPUsetframelimit psepInitialize; do
  if ! grep -qx "$name" <<<"$exports"; then
    echo "$plugin does not export $name by its plain name" >&2; status=1
  fi
done
echo "$plugin exports $(grep -c . <<<"$exports") functions by plain name"
exit $status
