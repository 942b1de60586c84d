#!/usr/bin/env bash
# Installs what running needs (scripts/install-deps.sh run), builds the viewer and the tools the
# README uses with it (make_cubemap, cubesphere_export), makes the Earth cube map once in
# build/run and starts the viewer there with this script's arguments. With no display it gives
# a guided tour instead: the viewer runs in a private Xvfb, driven by X input events, and a
# screenshot of each step goes into build/run/tour.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run

# Tests and benchmarks are left out: they need packages running does not (scripts/test.sh
# turns them back on in the same build folder).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUBESPHERE_TESTS=OFF \
  -DCUBESPHERE_BENCHMARKS=OFF >/dev/null
cmake --build build -j "${CUBESPHERE_JOBS:-$(nproc)}" --target cubesphere make_cubemap cubesphere_export
mkdir -p build/run
viewer=$PWD/build/src/cubesphere
cd build/run

# The default cube map, the Earth, made once from the public-domain NASA picture.
for face in 0 1 2 3 4 5; do
  if [ ! -f "earth_cubemap$face.bmp" ]; then
    ../tools/make_cubemap /usr/share/xplanet/images/earth.jpg earth_cubemap
    break
  fi
done

if [ -n "${DISPLAY:-}" ]; then
  exec "$viewer" "$@"
fi
# Options without a display (a --screenshot, say) go to the viewer in a private X server.
[ $# -gt 0 ] && exec xvfb-run -a -s "-screen 0 1024x1024x24" "$viewer" "$@"

exec "$OLDPWD/scripts/tour.sh" "$viewer" "$PWD" "$PWD/tour"
