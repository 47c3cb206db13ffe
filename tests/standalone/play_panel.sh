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
source "$(dirname "$0")/session.sh"
mkdir -p "$shots"

# Design pixels to window pixels (the window opens at 75 %), and a design rectangle to a screenshot.
wx_of() { echo $(( border + $1 * 3 / 4 )); }
wy_of() { echo $(( top + $1 * 3 / 4 )); }
move() { xdotool mousemove --window "$window" "$(wx_of "$1")" "$(wy_of "$2")"; }
on_screen() { echo $(( wx + $(wx_of "$1") )) $(( wy + $(wy_of "$2") )) $(( $3 * 3 / 4 )) $(( $4 * 3 / 4 )); }
shot() { xshot grab "$shots/$1.png" $(on_screen "$2" "$3" "$4" "$5"); }
# Takes shot $2 of the design rectangle $3..$6 and prints the share of its pixels changed from shot $1.
shot_changed() { xshot grab-changed "$shots/$1.png" "$shots/$2.png" $(on_screen "$3" "$4" "$5" "$6"); }

# Takes shot $2 of the design rectangle $4..$7 until it differs from shot $1 in more (or, with "below",
# fewer) than the share $3 of its pixels.
differs() {
  local reference=$1 name=$2 share=$3 side=above
  shift 3
  [ "$1" = below ] && { side=below; shift; }
  difference=$(shot_changed "$reference" "$name" "$@")
  seen="$difference of the pixels changed"
  if [ "$side" = above ]; then above "$difference" "$share"; else above "$share" "$difference"; fi
}

# The file overlay dims the whole panel and draws its own panel, 640 x 620 design pixels, in the middle.
overlay_area="478 241 640 620"
overlay_change=0.3
# Clicks a key of the header that opens the file overlay (SAVE or LOAD), types a file name into the
# overlay, commits it and waits until the overlay has closed.
through_overlay() {
  local key_x=$1 name=$2
  shot overlay_closed $overlay_area
  xdotool mousemove --window "$window" "$(wx_of "$key_x")" "$(wy_of 57)" click 1
  wait_for "the file overlay to open" differs overlay_closed overlay_open $overlay_change $overlay_area
  xdotool type --delay 30 "$name"
  xdotool key Return
  wait_for "the file overlay to close after committing $name" differs overlay_open overlay_after $overlay_change $overlay_area
}
save_key=1039
load_key=1123

cutoff_in() {
  "$python" -c 'import json,sys; print(json.load(open(sys.argv[1]))["continuous"]["filter_cutoff"]["norm"])' "$1"
}
presets="$home/Orvanta Audio/SYLVERN/Presets" # no documents folder in the temporary home
preset_written() { [ -f "$presets/$1.sylvern" ] && cutoff_in "$presets/$1.sylvern" >/dev/null 2>&1; }

start
shot window 0 0 1597 1103

# ---- a white key (E3, the 24th), pressed below the black keys
shot key_before 540 900 36 82
jade_before=$(xshot jade "$shots/key_before.png")
key_looks_pressed() {
  pressed=$(shot_changed key_before key_pressed 540 900 36 82)
  jade_pressed=$(xshot jade "$shots/key_pressed.png")
  seen="$pressed of the pixels changed, jade pixels $jade_before -> $jade_pressed"
  above "$pressed" 0.05 && [ "$jade_pressed" -ge 8 ] && [ "$jade_before" -lt "$jade_pressed" ]
}
move 557 968
xdotool mousedown 1
wait_for "the held key to show its pressed image and jade marker" key_looks_pressed
xdotool mouseup 1
wait_for "the key to look as before once released" differs key_before key_after 0.02 below 540 900 36 82
echo "key: changed $pressed while held, $difference after release; jade pixels $jade_before -> $jade_pressed"

# ---- the preset as it starts (cutoff fully open), then the cutoff knob dragged down by 100 design pixels
through_overlay $save_key before
wait_for "SAVE to write a preset into $presets" preset_written before
shot knob_before 800 620 122 112
move 860 662
xdotool mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove_relative -- 0 15; sleep 0.05; done # a hand's pace
xdotool mouseup 1
wait_for "the knob to look different after the drag" differs knob_before knob_after 0.02 800 620 122 112
echo "knob: changed $difference"
through_overlay $save_key after
wait_for "the second save to write a preset" preset_written after
before=$(cutoff_in "$presets/before.sylvern"); after=$(cutoff_in "$presets/after.sylvern")
echo "cutoff: $before before the drag, $after after it"
is_number "$before" && is_number "$after" &&
  awk -v before="$before" -v after="$after" 'BEGIN { drop = before - after; exit !(0.35 < drop && drop < 0.42) }' ||
  fail "dragging the knob 100 px down did not lower the cutoff by 100/260"
close_window

# ---- a fresh state: no saved settings; LOAD the second preset and save it again
rm -rf "$home/.config"
start
through_overlay $load_key after.sylvern
through_overlay $save_key again
wait_for "the save after loading to write a preset" preset_written again
again=$(cutoff_in "$presets/again.sylvern")
echo "cutoff after loading into a fresh state: $again"
[ "$again" = "$after" ] || fail "the loaded preset's cutoff $again is not the saved $after"
shot loaded 0 0 1597 1103
close_window
echo "panel played: key, knob, save and load"
