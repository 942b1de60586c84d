#!/usr/bin/env bash
# A guided look at the viewer without a display: runs it in a private Xvfb server, drives it
# with X input events and saves one screenshot per step.
#   scripts/tour.sh VIEWER WORKDIR OUTDIR [SIZE [STEP...]]
# WORKDIR holds the cube-map faces; SIZE (e.g. 320x320) scales the pictures down; STEPs name
# the only pictures to keep. The README's pictures come from:
#   scripts/tour.sh build/src/cubesphere build/run docs/images 320x320 \
#     object reflection refraction wireframe flat orbit-quarter-turn
set -euo pipefail
viewer=$1 workdir=$2 outdir=$3 size=${4:-}
keep=("${@:5}")
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)

exec 3< <(exec Xvfb -displayfd 1 -screen 0 800x800x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r number <&3
export DISPLAY=:$number
cd "$workdir"
console=/dev/null
[ ${#keep[@]} -eq 0 ] && console=$outdir/console.txt
"$viewer" >"$console" &
viewer_pid=$!
trap 'kill $viewer_pid $xvfb_pid 2>/dev/null || true' EXIT

win=$(xdotool search --sync --onlyvisible --name . | head -n 1)
xdotool mousemove --window "$win" 400 400
settle() { sleep 1.5; } # the software renderer needs a moment per frame at the start

step=0
wanted() {
  [ ${#keep[@]} -eq 0 ] && return 0
  local name
  for name in "${keep[@]}"; do [ "$name" = "$1" ] && return 0; done
  return 1
}
shot() {
  step=$((step + 1))
  settle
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
# The viewer reads the pointer when the button goes down, so each event gets time to be handled
# (a shell cannot see the frames; half a second is ample even on a loaded machine).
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
for _ in $(seq 50); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
echo "Tour screenshots: $outdir"
