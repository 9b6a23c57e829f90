#!/usr/bin/env bash
# Runs a program (under Wine for a .exe) in a folder and checks its output.
#   expect.sh DIR [--status N] [--line TEXT]... [--absent TEXT]... -- PROGRAM ARGS...
# --line: TEXT must occur in the output (a fixed string, on one line); --absent: must not;
# --status: the exit status (default 0). Carriage returns from Windows programs are removed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
shift
status=0
lines=()
absent=()
while [ $# -gt 0 ]; do
  case $1 in
    --status) status=$2; shift 2 ;;
    --line) lines+=("$2"); shift 2 ;;
    --absent) absent+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "expect.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
cd "$dir" || exit 2
if [[ $1 == *.exe ]]; then
  out=$("$here/../../scripts/wine-run.sh" "$@" 2>&1)
else
  out=$("$@" 2>&1)
fi
rc=$?
out=$(printf '%s\n' "$out" | tr -d '\r')
printf '%s\n' "$out"
fail=0
if [ "$rc" != "$status" ]; then
  echo "FAIL: exit status $rc, expected $status"
  fail=1
fi
for l in "${lines[@]}"; do
  # A here-string, not a pipe: grep -q leaving early must not fail the check (pipefail).
  if ! grep -qF -- "$l" <<<"$out"; then
    echo "FAIL: missing: $l"
    fail=1
  fi
done
for l in "${absent[@]}"; do
  if grep -qF -- "$l" <<<"$out"; then
    echo "FAIL: present: $l"
    fail=1
  fi
done
exit $fail
