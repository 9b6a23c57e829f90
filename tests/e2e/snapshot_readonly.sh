#!/usr/bin/env bash
# Runs the read-only snapshot case of the Win32 tools test in a folder whose SNAP cannot be
# written: read-only for the user, and immutable as well when the run is root's (root writes
# into read-only folders).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
dir=$(mktemp -d)
mkdir "$dir/SNAP"
chmod 0555 "$dir/SNAP"
immutable=0
if [ "$(id -u)" = 0 ] && chattr +i "$dir/SNAP" 2>/dev/null; then immutable=1; fi
cleanup() {
  [ "$immutable" = 1 ] && chattr -i "$dir/SNAP"
  chmod 0755 "$dir/SNAP"
  rm -rf "$dir"
}
trap cleanup EXIT
if touch "$dir/SNAP/probe" 2>/dev/null; then
  rm -f "$dir/SNAP/probe"
  echo "no read-only folder can be made here; skipped"
  exit 0
fi
KESTRINE_READONLY_SNAP="Z:${dir//\//\\}" \
  "$here/../../scripts/wine-run.sh" "$exe" --gtest_also_run_disabled_tests \
  --gtest_filter=ToolsWine.DISABLED_SnapshotIntoReadOnlyFolder
