#!/usr/bin/env bash
# Starts the standalone program on the virtual display it is given, clicks the 100 % key of its window (which
# opens at 75 %) as a user would, and expects the window's content to grow to 1597 x 1103.
set -u
program=$1
[ -n "${DISPLAY:-}" ] || { echo "run under tests/ui/with_display.sh"; exit 1; }
display=$DISPLAY
home=$(mktemp -d)
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

HOME=$home DISPLAY=$display "$program" >"$home/out.log" 2>&1 &
app=$!

size() { DISPLAY=$display xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'; }

window=
for _ in $(seq 1 120); do
  window=$(DISPLAY=$display xdotool search --name '^Sylvern$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 $app 2>/dev/null || { echo "the program ended before its window appeared"; cat "$home/out.log"; exit 1; }
  sleep 0.25
done
[ -n "$window" ] || { echo "no window"; exit 1; }
sleep 2

# The editor sits at the bottom of the window, centred: the rest is the window's own frame.
read -r w h < <(size "$window")
border=$(( (w - 1198) / 2 ))
top=$(( h - 827 - border ))
echo "window ${w}x${h} at 75 %: border $border, top $top"
if [ "$border" -lt 0 ] || [ "$top" -lt 0 ]; then echo "the window is smaller than the editor at 75 %"; exit 1; fi

# The 100 % key is (1393, 30, 52, 40) on the design surface.
x=$(( border + (1393 + 26) * 3 / 4 ))
y=$(( top + (30 + 20) * 3 / 4 ))
DISPLAY=$display xdotool mousemove --window "$window" "$x" "$y" click 1

for _ in $(seq 1 40); do
  read -r w2 h2 < <(size "$window")
  [ "$((w2 - 2 * border))" -eq 1597 ] && [ "$((h2 - top - border))" -eq 1103 ] && { echo "window ${w2}x${h2} at 100 %"; exit 0; }
  sleep 0.25
done
echo "the window did not grow to 1597 x 1103: ${w2}x${h2}"
cat "$home/out.log"
exit 1
