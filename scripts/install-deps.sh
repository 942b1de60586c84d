#!/usr/bin/env bash
# Installs the Debian packages (and, for the tests, one npm package) the project needs, only
# those that are missing. Works as root or through sudo.
#   scripts/install-deps.sh [MODE...]
#   run   build and run the viewer, make_cubemap and cubesphere_export, and the headless tour
#   test  run, plus everything the test suite, the fuzzer and the benchmarks need (default)
#   web   the browser build (emscripten) and its browser tests
set -euo pipefail
cd "$(dirname "$0")/.."

RUN_PACKAGES=(
  # toolchain
  g++ cmake make pkg-config git python3
  # viewer: GLFW, the loader generator, OpenGL with Mesa's software renderer
  libglfw3-dev python3-glad libgl-dev libgl1-mesa-dri
  # default cube map: a public-domain Earth image; PNG and JPEG for make_cubemap, the viewer's
  # faces and its screenshots
  xplanet-images libpng-dev libjpeg62-turbo-dev
  # the tour without a display: a private X server, synthetic input and screenshots
  xvfb xauth xdotool imagemagick
)
TEST_PACKAGES=(
  # the sanitizer build and the fuzzer
  clang libclang-rt-14-dev
  # the end-to-end harness drives the viewer through X input and damage events
  libx11-dev libxtst-dev libxdamage-dev
  # tests and benchmarks (stb's decoders and PNG writer: the benchmarks' baseline only)
  libgtest-dev libbenchmark-dev libglm-dev valgrind python3-pil libstb-dev
  # peak memory of a mesh build (docs/performance.md)
  time
  # independent readers of the exported mesh files, and the browser that renders a textured
  # export with three.js
  assimp-utils chromium
  # the built-in font's generator (tools/): FreeType and the font it renders
  libfreetype-dev fonts-urw-base35
)
# The browser build and its tests; the web build's own needs go here.
WEB_PACKAGES=(
  cmake make python3 emscripten chromium
)

fail() { # reason hint
  echo "install-deps: $1" >&2
  echo "  hint: $2" >&2
  exit 1
}

usage() {
  sed -n '2,7s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

modes=("$@")
[ ${#modes[@]} -eq 0 ] && modes=(test)
packages=()
want_validator=0
want_node=0
for mode in "${modes[@]}"; do
  case $mode in
  run) packages+=("${RUN_PACKAGES[@]}") ;;
  test)
    packages+=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
    want_validator=1
    ;;
  web)
    packages+=("${WEB_PACKAGES[@]}")
    want_node=1
    ;;
  *) usage ;;
  esac
done
# The glTF validator needs node and npm, the browser tests node alone (Debian 12's 18 or
# later). A node from elsewhere that brings its own npm conflicts with Debian's npm package,
# so Debian's two are asked for only when the one needed is missing.
if { [ $want_validator -eq 1 ] && ! command -v npm >/dev/null; } ||
  { [ $want_node -eq 1 ] && ! command -v node >/dev/null; }; then
  packages+=(nodejs npm)
fi

missing_packages() {
  local pkg
  for pkg in $(printf '%s\n' "$@" | sort -u); do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      echo "$pkg"
  done
}

# Runs a long command with its output in a log, saying every 30 s that it is still at work.
with_heartbeat() { # log what command...
  local log=$1 what=$2 pid beat status=0
  shift 2
  "$@" >"$log" 2>&1 &
  pid=$!
  (
    elapsed=0
    while sleep 30; do
      elapsed=$((elapsed + 30))
      echo "  ... still $what (${elapsed} s)"
    done
  ) &
  beat=$!
  wait "$pid" || status=$?
  kill "$beat" 2>/dev/null
  wait "$beat" 2>/dev/null || true
  return $status
}

install_debian_packages() {
  local missing sudo="" log
  mapfile -t missing < <(missing_packages "${packages[@]}")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null ||
      fail "need root or sudo to install: ${missing[*]}" "run this script as root, or install sudo"
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  log=$(mktemp)
  # Another apt run holding the lock is waited for rather than taken as a failure.
  local apt=($sudo apt-get -y -o DPkg::Lock::Timeout=300)
  echo "Updating the Debian package lists (apt-get update)"
  if ! with_heartbeat "$log" "updating the package lists" "${apt[@]}" update; then
    tail -n 20 "$log" >&2
    fail "apt-get update failed (its output is above)" \
      "check the network and /etc/apt/sources.list; then run the script again"
  fi
  echo "Installing ${#missing[@]} Debian packages and what they depend on;" \
    "on a fresh machine this takes a few minutes: ${missing[*]}"
  if ! with_heartbeat "$log" "installing Debian packages" \
    "${apt[@]}" install --no-install-recommends "${missing[@]}"; then
    tail -n 20 "$log" >&2
    fail "apt-get install failed (its output is above)" \
      "a package name unknown to apt means the package lists are old or the release is not Debian 12"
  fi
  rm -f "$log"
}

# The npm test tools, each from npm into DIR/node_modules (ignored by git): the glTF validator
# for the export tests and three.js for the export's render check. Each package.json pins the
# exact version; neither package has dependencies, so no lock file is needed for a repeatable
# install.
install_npm_tool() { # dir package what
  local dir=$1 package=$2 what=$3 log
  [ -f "$dir/node_modules/$package/package.json" ] && return 0
  echo "Installing $what (npm, for the export tests only)"
  log=$(mktemp)
  if ! npm install --prefix "$dir" --no-package-lock --no-audit --no-fund >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    fail "npm could not install $what (npm's output is above)" \
      "check that the registry $(npm config get registry 2>/dev/null) can be reached (a proxy needs npm_config_proxy); only the tests need it, scripts/run.sh does not"
  fi
  rm -f "$log"
}

install_debian_packages
if [ $want_validator -eq 1 ]; then
  install_npm_tool tools/gltf-validator gltf-validator "the glTF validator"
  install_npm_tool tests/export_render three "three.js"
fi
exit 0
