#!/usr/bin/env bash
# The main job on its built-in default: kestrine-host plays its built-in demo stream through
# the plugin and softglide and leaves the pictures in demo-out/ (VRAM and the screen as PNG).
set -euo pipefail
cd "$(dirname "$0")/.."
KESTRINE_DEPS=native scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
mkdir -p demo-out
export LD_LIBRARY_PATH="$PWD/build/release/softglide${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export KESTRINE_REGISTRY_FILE="$PWD/demo-out/registry.reg"
build/release/host/kestrine-host --plugin build/release/src/libgpuKestrine.so --out demo-out "$@"
echo "pictures written to $PWD/demo-out"
