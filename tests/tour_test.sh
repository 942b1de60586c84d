#!/usr/bin/env bash
# Runs the guided tour of the run command against the built viewer and checks its pictures:
# one per step, each different from the one before (every step changes what is shown), with
# relative paths; and a viewer without a window makes it give up with a reason.
#   tour_test.sh TOUR VIEWER MAKE_CUBEMAP WORLD_IMAGE
set -euo pipefail
tour=$1 viewer=$2 make_cubemap=$3 world=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_cubemap" --size 128 "$world" "$work/earth_cubemap" >/dev/null
# Every path relative, as the README gives them.
(cd "$work" && "$tour" "$(realpath --relative-to=. "$viewer")" . tour >/dev/null)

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

# A viewer that never shows a window ends the tour with a reason, not a hang.
printf '#!/bin/sh\nexec sleep 60\n' >"$work/no_window"
chmod +x "$work/no_window"
if TOUR_TIMEOUT=2 "$tour" "$work/no_window" "$work" "$work/none" 2>"$work/why"; then
  echo "the tour went on without a window"
  exit 1
fi
grep -q "showed no window within 2 s" "$work/why" || { echo "no reason given: $(cat "$work/why")"; exit 1; }
echo "tour: ${#shots[@]} pictures"
