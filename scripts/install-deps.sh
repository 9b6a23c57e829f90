#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine (run as root).
# Only what is missing is installed. KESTRINE_DEPS=native skips the Windows toolchain and
# Wine (enough for the demo).
set -euo pipefail
want=(cmake g++ make libgtest-dev libgmock-dev googletest libbenchmark-dev zlib1g-dev console-data python3)
if [ "${KESTRINE_DEPS:-all}" != "native" ]; then
  want+=(g++-mingw-w64-i686 libz-mingw-w64-dev wine wine32:i386 xvfb xauth clang libclang-rt-14-dev)
fi
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
