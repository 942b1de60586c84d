#!/usr/bin/env bash
# A guided look at the viewer without a display: runs it in a private Xvfb server, drives it
# with X input events and saves one screenshot per step.
#   scripts/tour.sh VIEWER WORKDIR OUTDIR [SIZE [STEP...]]
# Paths may be relative to the current directory. WORKDIR holds the cube-map faces; SIZE (e.g.
# 320x320) scales the pictures down; STEPs name the only pictures to keep. Without STEPs the
# viewer's console goes to OUTDIR/console.txt. Every wait is bounded by TOUR_TIMEOUT seconds
# (default 30): past it the tour says what it was waiting for and exits with status 1.
# The README's pictures come from:
#   scripts/tour.sh build/src/cubesphere build/run docs/images 320x320 \
#     object reflection refraction wireframe flat orbit-quarter-turn
set -euo pipefail
if [ $# -lt 3 ]; then
  sed -n '4,8s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
viewer=$1 workdir=$2 outdir=$3 size=${4:-}
keep=("${@:5}")
timeout=${TOUR_TIMEOUT:-30}

fail() {
  echo "tour: $1" >&2
  exit 1
}

absolute() { # a path made absolute against the current directory
  case $1 in
  /*) echo "$1" ;;
  *) echo "$PWD/$1" ;;
  esac
}

viewer=$(absolute "$viewer")
[ -x "$viewer" ] || fail "no viewer program at $1"
[ -d "$workdir" ] || fail "no working directory $workdir"
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)

exec 3< <(exec Xvfb -displayfd 1 -screen 0 800x800x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t "$timeout" number <&3 || fail "Xvfb did not start within $timeout s"
export DISPLAY=:$number
cd "$workdir"
console=/dev/null
[ ${#keep[@]} -eq 0 ] && console=$outdir/console.txt
"$viewer" >"$console" &
viewer_pid=$!
trap 'kill $viewer_pid $xvfb_pid 2>/dev/null || true' EXIT

viewer_alive() {
  kill -0 "$viewer_pid" 2>/dev/null || fail "the viewer ended before the tour did"
}

# The window, once it is mapped; the viewer must still be running while it is looked for.
find_window() {
  local deadline=$((SECONDS + timeout)) id
  while [ $SECONDS -lt $deadline ]; do
    viewer_alive
    id=$(xdotool search --onlyvisible --name . 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "the viewer showed no window within $timeout s"
}

# A fingerprint of the scene in the middle of the window, away from the overlay's text
# (its frame rate changes every second).
scene() { import -window root -crop 500x500+150+150 +repage ppm:- 2>/dev/null | md5sum; }

# Waits until the scene differs from the last step's and holds still over two captures: the
# input has then been drawn, keys sent back to back included.
last_scene=$(scene) # the empty screen, before the first frame
wait_drawn() { # step name
  local deadline=$((SECONDS + timeout)) now previous=""
  while [ $SECONDS -lt $deadline ]; do
    viewer_alive
    now=$(scene)
    if [ "$now" != "$last_scene" ] && [ "$now" = "$previous" ]; then
      last_scene=$now
      return 0
    fi
    previous=$now
    sleep 0.2
  done
  fail "the viewer did not draw step \"$1\" within $timeout s"
}

win=$(find_window)
xdotool mousemove --window "$win" 400 400

step=0
wanted() {
  [ ${#keep[@]} -eq 0 ] && return 0
  local name
  for name in "${keep[@]}"; do [ "$name" = "$1" ] && return 0; done
  return 1
}
shot() {
  step=$((step + 1))
  wait_drawn "$1"
  wanted "$1" || return 0
  local file
  file=$(printf '%s/%02d-%s.png' "$outdir" "$step" "$1")
  if [ -n "$size" ]; then
    import -window root -resize "$size" -strip -depth 8 "$file"
  else
    import -window root -strip -depth 8 "$file"
  fi
}
# Through XTest to the window under the pointer, not to a window id: after Escape's press the
# window is gone, and a key release sent to its id would fail.
key() { xdotool key "$1"; }
# The viewer reads the pointer when the button goes down, so the press must be handled before
# the motion arrives. A press changes nothing on screen, so here a short pause is all a shell
# can do; half a second is ample even on a loaded machine.
drag() { # button dx dy: press at the centre, move, release
  xdotool mousemove --window "$win" 400 400
  sleep 0.5
  xdotool mousedown "$1"
  sleep 0.5
  xdotool mousemove --window "$win" $((400 + $2)) $((400 + $3))
  sleep 0.5
  xdotool mouseup "$1"
}

shot object
key m; shot reflection
key m; shot refraction
key m
key d; shot wireframe
key d; shot points
key d
key s; shot flat
key s
key space; key d; shot subdivision-6-wireframe
key space; shot subdivision-1-wireframe
key space; key space; shot subdivision-2-wireframe
key d; key d
drag 1 90 0; shot orbit-quarter-turn
drag 3 0 -5; shot zoom-out
key Escape
for _ in $(seq $((timeout * 10))); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$viewer_pid" 2>/dev/null && fail "the viewer did not end within $timeout s of Escape"
echo "Tour screenshots: $outdir"
