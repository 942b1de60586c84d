#!/usr/bin/env bash
# Runs the guided tour of the run command against the built viewer and checks its pictures:
# one per step, each different from the one before (every step changes what is shown).
#   tour_test.sh TOUR VIEWER MAKE_CUBEMAP WORLD_IMAGE
set -euo pipefail
tour=$1 viewer=$2 make_cubemap=$3 world=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_cubemap" --size 128 "$world" "$work/earth_cubemap" >/dev/null
"$tour" "$viewer" "$work" "$work/tour" >/dev/null

shots=("$work"/tour/*.png)
[ ${#shots[@]} -eq 11 ] || { echo "expected 11 pictures, got ${#shots[@]}"; exit 1; }
grep -qx "Loaded a cubemap texture" "$work/tour/console.txt" || { echo "no cube map"; exit 1; }
grep -qx "Terminate program" "$work/tour/console.txt" || { echo "viewer did not end"; exit 1; }
previous=""
for shot in "${shots[@]}"; do
  sum=$(convert "$shot" rgb:- | md5sum)
  [ "$sum" != "$previous" ] || { echo "$(basename "$shot") shows nothing new"; exit 1; }
  previous=$sum
done
echo "tour: ${#shots[@]} pictures"
