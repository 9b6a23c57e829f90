#!/usr/bin/env bash
# Builds everything and runs every test: the native tests (sanitizers), the release build
# with the benchmarks compiled, and the Win32 build with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake --preset native
cmake --build --preset native -j "$jobs"
ctest --preset native
cmake --preset release
cmake --build --preset release -j "$jobs"
cmake --preset win32
cmake --build --preset win32 -j "$jobs"
scripts/check-win32-imports.sh build/win32
ctest --preset win32
