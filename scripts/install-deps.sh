#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the viewer need.
# Installs only what is missing; works as root or through sudo.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ clang libclang-rt-14-dev cmake make pkg-config git python3
  # viewer
  libglfw3-dev python3-glad libgl-dev libgl1-mesa-dri
  # windows without a display, screenshots and synthetic input
  xvfb xauth libx11-dev libxtst-dev imagemagick xdotool
  # tests and benchmarks
  libgtest-dev libbenchmark-dev libglm-dev valgrind python3-pil
  # default cube map: a public-domain Earth image and a JPEG decoder
  xplanet-images libstb-dev
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
