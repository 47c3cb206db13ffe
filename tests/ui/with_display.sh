#!/usr/bin/env bash
# Runs a program on a virtual display of its own, large enough for the window at 150 %; Xvfb picks
# a free display number and reports it once it accepts connections.
set -u
numberfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 2560x1800x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f "$numberfile"' EXIT
for _ in $(seq 1 100); do
  [ -s "$numberfile" ] && break
  sleep 0.1
done
number=$(head -n 1 "$numberfile")
[ -n "$number" ] || { echo "the virtual display did not start"; exit 1; }
DISPLAY=":$number" "$@"
