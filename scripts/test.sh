#!/usr/bin/env bash
# Builds everything and runs every test: the native tests (sanitizers), the fuzz targets
# briefly, the release build with the benchmarks compiled, and the Win32 build with its tests
# under Wine. A build that fails stops the run; failing tests are reported at the end, after
# every build and every test stage has run, and make the exit status non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=${JOBS:-$(nproc)}  # JOBS=n limits the build jobs on a shared machine
failed=()

# The Wine runs share one virtual X display per test stage: separate `xvfb-run -a` per test
# can race for the same display number when tests run in parallel.
with_display() {
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a "$@"
  else
    "$@"
  fi
}

cmake --preset native
cmake --build --preset native -j "$jobs"
with_display ctest --preset native || failed+=("native tests")

# Each libFuzzer target for a few seconds over its seeds (scripts/fuzz.sh runs them longer).
scripts/fuzz.sh "${FUZZ_SECONDS:-5}" || failed+=("fuzz targets")

cmake --preset release
cmake --build --preset release -j "$jobs"

cmake --preset win32
cmake --build --preset win32 -j "$jobs"
scripts/check-win32-imports.sh build/win32 || failed+=("Win32 import check")
with_display ctest --preset win32 || failed+=("Win32 tests under Wine")

if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "all builds and tests passed"
