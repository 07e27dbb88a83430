#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing.
# Idempotent and quick when everything is present.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

for p in g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 socat cmake ninja-build g++ \
         libgtest-dev libgmock-dev googletest clang-14 libclang-rt-14-dev \
         liblouis-bin liblouis-data crudini python3 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 libz-mingw-w64 \
         zip unzip; do
  have "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "setup: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # wine32 must never come in: this machine cannot run 32-bit code, and its presence
  # makes the wine launcher pick it.
  $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

if have wine32; then
  echo "setup: wine32 is installed; remove it (apt-get remove wine32), it breaks the 64-bit wine launcher" >&2
  exit 1
fi
