#!/usr/bin/env bash
# Shows that the Windows artifacts import system DLLs only (the C++ runtime is linked in).
set -euo pipefail
dir=${1:-build/win32}
allowed='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|COMCTL32|COMDLG32|OLE32|WINMM|MSVCRT|VERSION|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
for f in "$dir"/src/gpuKestrine.dll "$dir"/softglide/glide3x.dll; do
  [ -f "$f" ] || continue
  echo "$f imports:"
  while read -r dll; do
    echo "  $dll"
    if ! echo "$dll" | grep -qiE "$allowed"; then
      echo "  ^ not a system DLL" >&2; status=1
    fi
  done < <(i686-w64-mingw32-objdump -p "$f" | awk '/DLL Name:/ {print $3}')
done
exit $status
