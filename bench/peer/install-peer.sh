#!/usr/bin/env bash
# Installs what the peer benchmark alone needs (as root, or with sudo): Debian's pcsxr, whose
# P.E.Op.S. soft GPU plugin (libDFXVideo.so) is the peer, the XVideo headers for the
# stand-in, and Xvfb. The tests never need any of it.
set -euo pipefail
want=(pcsxr libxv-dev xvfb xauth)
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
