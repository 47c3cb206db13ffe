#!/usr/bin/env bash
# Starts the standalone program on the virtual display it is given, with no sound card, waits for its
# window to be drawn, closes it as a user would and expects a clean exit.
set -u
program=$1
source "$(dirname "$0")/session.sh"

start
close_window
status=$?
echo "standalone exited with status $status"
[ "$status" -eq 0 ] || cat "$home/out.log"
exit "$status"
