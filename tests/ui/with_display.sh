#!/usr/bin/env bash
# Runs a program on a virtual display of its own, large enough for the window at 150 %. The display
# number is taken well above :0, where JUCE in other test programs looks for a server when none is
# named; a number in use is skipped. Xvfb reports the number once it accepts connections, in its own
# time on a busy machine; the limit only guards against a server that never does.
set -u
start_limit=60 # seconds
numberfile=$(mktemp)
xvfb=
trap '[ -n "$xvfb" ] && { kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; }; rm -f "$numberfile"' EXIT

for _ in $(seq 1 20); do
  : >"$numberfile"
  Xvfb ":$((200 + RANDOM % 700))" -displayfd 3 -screen 0 2560x1800x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
  xvfb=$!
  give_up=$(( SECONDS + start_limit ))
  # Ends when the number is written, or when Xvfb has ended because the number was taken.
  while [ ! -s "$numberfile" ] && kill -0 $xvfb 2>/dev/null && [ "$SECONDS" -lt "$give_up" ]; do
    sleep 0.05
  done
  [ -s "$numberfile" ] && break
  kill -0 $xvfb 2>/dev/null && { echo "Xvfb did not report its display within $start_limit s"; exit 1; }
  wait $xvfb 2>/dev/null
  xvfb=
done

number=$(head -n 1 "$numberfile")
[ -n "$number" ] || { echo "the virtual display did not start"; exit 1; }
DISPLAY=":$number" "$@"
