#!/usr/bin/env bash
# Starts the standalone program on the virtual display it is given, with no sound card, waits for its window,
# closes it as a user would (Alt+F4 on the window; the window draws its own title bar) and
# expects a clean exit.
set -u
program=$1
[ -n "${DISPLAY:-}" ] || { echo "run under tests/ui/with_display.sh"; exit 1; }
display=$DISPLAY

home=$(mktemp -d)
HOME=$home DISPLAY=$display "$program" >"$home/out.log" 2>&1 &
app=$!

for _ in $(seq 1 120); do
  window=$(DISPLAY=$display xdotool search --name '^Sylvern$' 2>/dev/null | head -n 1)
  if [ -n "$window" ]; then
    sleep 1 # let the program finish starting before it is asked to close
    DISPLAY=$display xdotool key --window "$window" alt+F4
    break
  fi
  kill -0 $app 2>/dev/null || { echo "the program ended before its window appeared"; cat "$home/out.log"; exit 1; }
  sleep 0.25
done

for _ in $(seq 1 120); do
  kill -0 $app 2>/dev/null || break
  sleep 0.25
done
if kill -0 $app 2>/dev/null; then
  echo "the program did not exit within 30 s of its window being closed"
  kill -9 $app
  exit 1
fi
wait $app
status=$?
echo "standalone exited with status $status"
exit $status
