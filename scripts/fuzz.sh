#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60) over its seed corpus.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: data_port control_port dma freeze regedit gpudump
# New inputs the fuzzer finds are kept in build/fuzz/corpus/<target>/ (never in the
# repository's seeds); a crash, a leak, a hang (10 s) or a sanitizer report leaves its input
# in build/fuzz/artifacts/ and makes the exit status non-zero. Replay one with
#   build/fuzz/fuzz/<target>_fuzz build/fuzz/artifacts/<file>
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(data_port control_port dma freeze regedit gpudump)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-$(nproc)}"

mkdir -p build/fuzz/artifacts
failed=()
for t in "${targets[@]}"; do
  bin=build/fuzz/fuzz/${t}_fuzz
  [ -x "$bin" ] || { echo "no such fuzz target: $t" >&2; exit 2; }
  work=build/fuzz/corpus/$t
  mkdir -p "$work"
  echo "== $t: ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix="build/fuzz/artifacts/$t-" "$work" "fuzz/corpus/$t" \
      >"build/fuzz/$t.log" 2>&1; then
    tail -n 40 "build/fuzz/$t.log" >&2
    failed+=("$t")
  else
    grep -E '^Done [0-9]+ runs' "build/fuzz/$t.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FUZZ FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "fuzz targets ran clean"
