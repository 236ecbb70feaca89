#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: apt-get runs only
# when something is missing, and its package lists are refreshed once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libcjson-dev libboost-dev libboost-filesystem-dev libboost-system-dev
  librapidxml-dev libb64-dev liblua5.1-0-dev lua-filesystem-dev lua-cjson-dev
  lua-dkjson
  clang libclang-rt-14-dev binutils locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
