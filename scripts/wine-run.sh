#!/usr/bin/env bash
# Runs a Win32 program under Wine for the tests: a 32-bit prefix inside the build tree,
# no Mono or Gecko installer, no debug chatter, and a virtual X display so windows can be
# created. With --fresh-prefix it (re)creates the prefix and exits.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${KESTRINE_WINEPREFIX:-$here/../build/win32/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# The program that starts a Wine session also starts Wine's own helpers (wineserver,
# services.exe, explorer.exe), which inherit its output and outlive it. Handed a pipe, they
# would hold it open until the last Wine program of the whole test run ends, and the reader
# (CTest, a $(...) in a test script) would wait that long. So the program writes into files,
# shown when it ends.
run() {
  local out err rc=0
  out=$(mktemp) err=$(mktemp)
  "$@" >"$out" 2>"$err" || rc=$?
  cat "$out"
  cat "$err" >&2
  rm -f "$out" "$err"
  return "$rc"
}

if [ "${1:-}" = "--fresh-prefix" ]; then
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  if [ -z "${DISPLAY:-}" ]; then
    run xvfb-run -a wineboot -i
    exit 0
  fi
  run wineboot -i
  wineserver -w
  exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
  run xvfb-run -a wine "$@"
  exit
fi
run wine "$@"
