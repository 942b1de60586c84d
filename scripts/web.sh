#!/usr/bin/env bash
# The viewer as a web page: installs what is missing, builds the page into build/web/ and
# serves it on http://127.0.0.1:8000/ until interrupted.
#   scripts/web.sh                 build, then serve
#   scripts/web.sh --build         build only; the last line ends with the page's folder
#   scripts/web.sh --serve-dir DIR build, then serve DIR's files beside the page's
# The page takes the viewer's options from its query string: ?subdivision=12 is --subdivision=12,
# and ?faces=earth.jpg opens that picture (with --serve-dir, one of DIR's).
set -euo pipefail
cd "$(dirname "$0")/.."

serve=1
serve_dir=
case "${1:-}" in
"") ;;
--build) serve=0 ;;
--serve-dir)
  serve_dir=${2:-}
  [ -d "$serve_dir" ] || {
    echo "web: --serve-dir needs a folder, not '$serve_dir'" >&2
    exit 2
  }
  serve_dir=$(cd "$serve_dir" && pwd)
  ;;
*)
  sed -n '2,8s/^# \{0,1\}//p' "$0" >&2
  exit 2
  ;;
esac

# Native tools for the faces, emscripten for the page, Chromium for its tests.
scripts/install-deps.sh run web
command -v emcmake >/dev/null || {
  echo "web: emcmake not found; it comes with Debian's emscripten package" >&2
  exit 1
}
# emscripten's JavaScript tools need Debian's node modules (acorn), whichever node runs them.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# The cube map, made as scripts/run.sh makes it, by a native build of make_cubemap; a new build
# goes without the tests, whose packages the run and web modes do not install, and one that is
# already configured keeps its settings, so that the test suite's build keeps its tests.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUBESPHERE_TESTS=OFF \
    -DCUBESPHERE_BENCHMARKS=OFF >/dev/null
fi
cmake --build build -j "$jobs" --target make_cubemap >/dev/null
mkdir -p build/web-faces
(
  cd build/web-faces
  for face in 0 1 2 3 4 5; do
    if [ ! -f "earth_cubemap$face.bmp" ]; then
      ../tools/make_cubemap /usr/share/xplanet/images/earth.jpg earth_cubemap >/dev/null
      break
    fi
  done
)

emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release \
  -DCUBESPHERE_WEB_FACES="$PWD/build/web-faces" -DCUBESPHERE_WEB_OUTPUT="$PWD/build/web" >/dev/null
cmake --build build/web-cmake -j "$jobs" >/dev/null

if [ "$serve" -eq 0 ]; then
  echo "The page is built in $PWD/build/web"
  exit 0
fi
root=build/web
if [ -n "$serve_dir" ]; then
  # One folder of links for the server: DIR's files, and the page's over any of the same name.
  root=build/web-served
  rm -rf "$root"
  mkdir -p "$root"
  ln -s "$serve_dir"/* "$root"/ 2>/dev/null || true
  ln -sfn "$PWD"/build/web/* "$root"/
fi
echo "Serving the viewer on http://127.0.0.1:8000/ (Ctrl-C stops)"
exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$root"
