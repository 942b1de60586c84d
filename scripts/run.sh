#!/usr/bin/env bash
# Installs what is missing, builds the viewer and starts it in build/run. With no display it
# runs the viewer in a private Xvfb for a moment, saves a screenshot and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target cubesphere
mkdir -p build/run
viewer=$PWD/build/src/cubesphere
cd build/run

if [ -n "${DISPLAY:-}" ]; then
  exec "$viewer"
fi

shots=$PWD/shots
mkdir -p "$shots"
exec 3< <(Xvfb -displayfd 1 -screen 0 800x800x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r number <&3
export DISPLAY=:$number
"$viewer" &
viewer_pid=$!
trap 'kill $viewer_pid $xvfb_pid 2>/dev/null || true' EXIT
sleep 3
import -window root "$shots/viewer.png"
echo "No display: ran the viewer in Xvfb; screenshot saved to $shots/viewer.png"
