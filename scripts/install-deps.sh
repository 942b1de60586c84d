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
  xvfb xauth libx11-dev libxtst-dev libxdamage-dev imagemagick xdotool
  # tests and benchmarks
  libgtest-dev libbenchmark-dev libglm-dev valgrind python3-pil
  # peak memory of a mesh build (docs/performance.md)
  time
  # default cube map: a public-domain Earth image and a JPEG decoder
  xplanet-images libstb-dev
  # independent readers of the exported mesh files
  assimp-utils
  # the built-in font's generator (tools/): FreeType and the font it renders
  libfreetype-dev fonts-urw-base35
)
# The glTF validator runs on node. A node from elsewhere that brings its own npm conflicts
# with Debian's npm package, so these two are asked for only when npm is missing.
if ! command -v npm >/dev/null; then
  PACKAGES+=(nodejs npm)
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    SUDO="sudo"
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The glTF validator for the export tests, from npm into tools/gltf-validator/node_modules
# (ignored by git). package.json pins the exact version; the package has no dependencies, so
# no lock file is needed for a repeatable install.
validator_dir="$(dirname "$0")/../tools/gltf-validator"
if [ ! -f "$validator_dir/node_modules/gltf-validator/package.json" ]; then
  echo "Installing the glTF validator (npm)"
  npm install --prefix "$validator_dir" --no-package-lock --no-audit --no-fund --silent
fi
