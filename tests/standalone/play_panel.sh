#!/usr/bin/env bash
# Plays the standalone program's window as a user would, on a virtual display with a temporary
# home: holds a piano key and looks for its pressed image and marker, drags the filter cutoff
# knob, saves presets through the file overlay before and after the drag, then starts again from a
# fresh state, loads the second preset and saves it once more: the cutoff must have moved and come
# back. The screenshots stay in the folder given as the second argument. Runs on the display that
# tests/ui/with_display.sh starts.
set -u
program=$1
shots=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$shots"

home=$(mktemp -d)
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
[ -n "${DISPLAY:-}" ] || { echo "run under tests/ui/with_display.sh"; exit 1; }

fail() { echo "FAIL: $*"; [ -f "$home/out.log" ] && cat "$home/out.log"; exit 1; }

# The window opens at 75 %: the editor sits at its bottom, centred; the rest is the window's frame.
start() {
  HOME=$home "$program" >"$home/out.log" 2>&1 &
  app=$!
  window=
  for _ in $(seq 1 120); do
    window=$(xdotool search --name '^Sylvern$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 $app 2>/dev/null || fail "the program ended before its window appeared"
    sleep 0.25
  done
  [ -n "$window" ] || fail "no window"
  sleep 2
  read -r wx wy w h < <(xdotool getwindowgeometry "$window" |
    sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p; s/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' | paste -sd' ')
  border=$(( (w - 1198) / 2 ))
  top=$(( h - 827 - border ))
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

stop() {
  xdotool key --window "$window" alt+F4
  for _ in $(seq 1 120); do kill -0 $app 2>/dev/null || break; sleep 0.25; done
  kill -0 $app 2>/dev/null && fail "the program did not close"
  wait $app; app=
}

# Design pixels to window pixels, and a design rectangle to a screenshot.
wx_of() { echo $(( border + $1 * 3 / 4 )); }
wy_of() { echo $(( top + $1 * 3 / 4 )); }
move() { xdotool mousemove --window "$window" "$(wx_of "$1")" "$(wy_of "$2")"; sleep 0.2; }
shot() { python3 "$here/xshot.py" grab "$shots/$1.png" $(( wx + $(wx_of "$2") )) $(( wy + $(wy_of "$3") )) $(( $4 * 3 / 4 )) $(( $5 * 3 / 4 )); }

# Types a file name into the open file overlay and commits it.
overlay_commit() {
  sleep 0.5
  xdotool type --delay 30 "$1"
  xdotool key Return
  sleep 0.7
}

cutoff_in() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["continuous"]["filter_cutoff"]["norm"])' "$1"
}

presets="$home/Orvanta Audio/SYLVERN/Presets" # no documents folder in the temporary home

start
shot window 0 0 1597 1103

# ---- a white key (E3, the 24th), pressed below the black keys
shot key_before 540 900 36 82
move 557 968
xdotool mousedown 1; sleep 0.5
shot key_pressed 540 900 36 82
xdotool mouseup 1; sleep 0.5
shot key_after 540 900 36 82
changed=$(python3 "$here/xshot.py" changed "$shots/key_before.png" "$shots/key_pressed.png")
jade_before=$(python3 "$here/xshot.py" jade "$shots/key_before.png")
jade_pressed=$(python3 "$here/xshot.py" jade "$shots/key_pressed.png")
back=$(python3 "$here/xshot.py" changed "$shots/key_before.png" "$shots/key_after.png")
echo "key: changed $changed while held, $back after release; jade pixels $jade_before -> $jade_pressed"
python3 -c "import sys; sys.exit(0 if $changed > 0.05 else 1)" || fail "the held key shows no pressed image"
[ "$jade_pressed" -ge 8 ] && [ "$jade_before" -lt "$jade_pressed" ] || fail "the held key shows no jade marker"
python3 -c "import sys; sys.exit(0 if $back < 0.02 else 1)" || fail "the key still looks pressed after release"

# ---- the preset as it starts (cutoff fully open), then the cutoff knob dragged down by 100 design pixels
xdotool mousemove --window "$window" "$(wx_of 1039)" "$(wy_of 57)" click 1 # SAVE
overlay_commit before
[ -f "$presets/before.sylvern" ] || fail "SAVE wrote no preset into $presets"
shot knob_before 800 620 122 112
move 860 662
xdotool mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove_relative -- 0 15; sleep 0.05; done
xdotool mouseup 1; sleep 0.5
shot knob_after 800 620 122 112
knob=$(python3 "$here/xshot.py" changed "$shots/knob_before.png" "$shots/knob_after.png")
echo "knob: changed $knob"
python3 -c "import sys; sys.exit(0 if $knob > 0.02 else 1)" || fail "the knob looks the same after the drag"
xdotool mousemove --window "$window" "$(wx_of 1039)" "$(wy_of 57)" click 1
overlay_commit after
[ -f "$presets/after.sylvern" ] || fail "the second save wrote nothing"
before=$(cutoff_in "$presets/before.sylvern"); after=$(cutoff_in "$presets/after.sylvern")
echo "cutoff: $before before the drag, $after after it"
python3 -c "import sys; sys.exit(0 if 0.35 < $before - $after < 0.42 else 1)" || fail "dragging the knob 100 px down did not lower the cutoff by 100/260"
stop

# ---- a fresh state: no saved settings; LOAD the second preset and save it again
rm -rf "$home/.config"
start
xdotool mousemove --window "$window" "$(wx_of 1123)" "$(wy_of 57)" click 1 # LOAD
overlay_commit after.sylvern
xdotool mousemove --window "$window" "$(wx_of 1039)" "$(wy_of 57)" click 1
overlay_commit again
[ -f "$presets/again.sylvern" ] || fail "the save after loading wrote nothing"
again=$(cutoff_in "$presets/again.sylvern")
echo "cutoff after loading into a fresh state: $again"
[ "$again" = "$after" ] || fail "the loaded preset's cutoff $again is not the saved $after"
shot loaded 0 0 1597 1103
stop
echo "panel played: key, knob, save and load"
