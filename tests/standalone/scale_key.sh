#!/usr/bin/env bash
# Starts the standalone program on the virtual display it is given, clicks the 100 % key of its window (which
# opens at 75 %) as a user would, and expects the window's content to grow to 1597 x 1103.
set -u
program=$1
source "$(dirname "$0")/session.sh"

start
echo "window ${w}x${h} at 75 %: border $border, top $top"

# The 100 % key is (1393, 30, 52, 40) on the design surface.
xdotool mousemove --window "$window" $(( border + (1393 + 26) * 3 / 4 )) $(( top + (30 + 20) * 3 / 4 )) click 1

grown() {
  read -r w2 h2 < <(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
  seen="${w2}x${h2}"
  [ "$(( w2 - 2 * border ))" -eq 1597 ] && [ "$(( h2 - top - border ))" -eq 1103 ]
}
wait_for "the window's content to grow to 1597 x 1103" grown
echo "window ${w2}x${h2} at 100 %"
