#!/usr/bin/env bash
# Runs a Win32 program under Wine for the tests: a 32-bit prefix inside the build tree,
# no Mono or Gecko installer, no debug chatter, and a virtual X display so windows can be
# created. With --fresh-prefix it (re)creates the prefix and exits.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${KESTRINE_WINEPREFIX:-$here/../build/win32/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ "${1:-}" = "--fresh-prefix" ]; then
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a wineboot -i
  fi
  wineboot -i
  wineserver -w
  exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a wine "$@"
fi
exec wine "$@"
