#!/usr/bin/env bash
# Kestrine against the peer on the same off-screen streams, in one run: installs the peer,
# builds the release preset, and runs peer_bench under Xvfb with the XVideo stand-in
# preloaded, in a folder whose dfxvideo.cfg turns the peer's frame limiter and skipping off.
# Extra arguments go to Google Benchmark (e.g. --benchmark_min_time=0.2s); by default each
# scene runs five times, the runs of all scenes and both plugins shuffled, and the summary
# takes each plugin's fastest run.
set -euo pipefail
cd "$(dirname "$0")/../.."
bench/peer/install-peer.sh
cmake --preset release > /dev/null
cmake --build --preset release -j "${JOBS:-4}" --target peer_bench xv_stand_in gpuKestrine glide3x
peer=$(dpkg -L pcsxr | grep '/libDFXVideo\.so$' | head -n 1)
work=build/release/bench/peer/run
mkdir -p "$work"
printf 'UseFrameLimit = 0\nUseFrameSkip = 0\nDithering = 0\nShowFPS = 0\n' > "$work/dfxvideo.cfg"
root=$PWD
cd "$work"
export LD_LIBRARY_PATH="$root/build/release/softglide${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
export KESTRINE_REGISTRY_FILE=:memory:
xvfb-run -a env LD_PRELOAD="$root/build/release/bench/peer/libxv_stand_in.so" \
  "$root/build/release/bench/peer/peer_bench" --plugin "$root/build/release/src/libgpuKestrine.so" \
  --peer "$peer" --benchmark_repetitions=5 --benchmark_min_time=0.1s \
  --benchmark_enable_random_interleaving=true "$@"
