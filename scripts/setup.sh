#!/usr/bin/env bash
# Installs what the build and tests need on Debian 12 (fine when already installed). clang and its
# sanitizer runtimes build the fuzz targets (libFuzzer); libtsan2 is GCC's ThreadSanitizer runtime.
set -euo pipefail
packages=(build-essential cmake pkg-config python3 googletest libgtest-dev libgmock-dev libbenchmark-dev
          libjansson-dev libcurl4-openssl-dev libssl-dev libxml2-dev zlib1g-dev golang-go golang-github-vmware-govmomi-dev openssl
          clang-format clang libclang-rt-14-dev libtsan2)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
