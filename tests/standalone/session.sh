# What the scripts that drive the standalone program share, sourced after they set `program`: the
# program started with a temporary home on the virtual display of tests/ui/with_display.sh, waits
# for what the next step needs, and the close.
#
# A step never waits for a fixed time, which a busy machine may not meet: it polls for what it needs
# (the window mapped, the editor drawn, a picture changed, a file written). The limit of a wait only
# guards against a hang; SYLVERN_TEST_SLOWDOWN (set by the build) stretches it for builds that run
# several times slower, and ctest's TIMEOUT of each script stays above it.
[ -n "${DISPLAY:-}" ] || { echo "run under tests/ui/with_display.sh"; exit 1; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The python the build found (SYLVERN_PYTHON), not the first on PATH: a version manager's shim there
# takes up to a second and a half to start, and the waits start python on every poll.
python=${SYLVERN_PYTHON:-}
[ -n "$python" ] && [ -x "$python" ] ||
  { echo "SYLVERN_PYTHON must name an executable python3 (the build passes the one it found); it is '$python'"; exit 1; }
xshot() { "$python" "$here/xshot.py" "$@"; }
wait_limit=$(( 60 * ${SYLVERN_TEST_SLOWDOWN:-1} ))
poll_pause=0.1

home=$(mktemp -d)
app=
window=
cleanup() {
  [ -n "$app" ] && kill -9 "$app" 2>/dev/null && wait "$app" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; [ -f "$home/out.log" ] && cat "$home/out.log"; exit 1; }

# Polls a check (a command and its arguments) until it passes. Gives up, naming what it waited for and
# what it saw last (a check may leave that in `seen`), when the limit is up or the program has ended.
wait_for() {
  local what=$1 give_up=$(( SECONDS + wait_limit ))
  shift
  seen=
  until "$@"; do
    # A program that ended just after the check may have ended as the check asks: check once more.
    if [ -n "$app" ] && ! kill -0 "$app" 2>/dev/null; then
      "$@" && return 0
      fail "the program ended while waiting for $what"
    fi
    [ "$SECONDS" -lt "$give_up" ] || fail "waited $wait_limit s for $what${seen:+; last seen: $seen}"
    sleep "$poll_pause"
  done
}

# A number as xshot.py and python print them: 0.0531, 1.0, 0.615385, 1e-05. An empty or garbled one
# must not pass a check as 0.
is_number() { [[ $1 =~ ^-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]+)?$ ]]; }
# a > b for two such numbers, as doubles.
above() { is_number "$1" && is_number "$2" && awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 > b + 0) }'; }

window_mapped() {
  window=$(xdotool search --onlyvisible --name '^Sylvern$' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}

# The window's place and size on the screen. The editor sits at its bottom, centred, at 75 % (1198 x
# 827) until it is scaled; the rest is the window's own frame and title bar.
read_geometry() {
  read -r wx wy w h < <(xdotool getwindowgeometry "$window" |
    sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p; s/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' | paste -sd' ')
  border=$(( (w - 1198) / 2 ))
  top=$(( h - 827 - border ))
}

# A window the server has mapped shows one flat colour until the program has drawn into it.
editor_drawn() {
  read_geometry
  [ "$border" -ge 0 ] && [ "$top" -ge 0 ] || { seen="a window of ${w}x${h}, smaller than the editor at 75 %"; return 1; }
  local shown
  shown=$(xshot colours $(( wx + border )) $(( wy + top )) 1198 827)
  seen="$shown colours in the editor's area"
  [ "$shown" -gt 100 ]
}

# Asks for the keyboard focus again until the window has it: the server may not have mapped the
# window for good when it is first asked.
takes_focus() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && return 0
  xdotool windowfocus "$window" 2>/dev/null
  return 1
}

start() {
  HOME=$home "$program" >"$home/out.log" 2>&1 &
  app=$!
  wait_for "the window to be mapped" window_mapped
  wait_for "the editor to be drawn" editor_drawn
  wait_for "the window to take the keyboard focus" takes_focus
}

exited() { ! kill -0 "$app" 2>/dev/null; }

# Closes the window as a user would (Alt+F4; the window draws its own title bar); returns the
# program's exit status.
close_window() {
  xdotool key --window "$window" alt+F4
  wait_for "the program to exit after its window was closed" exited
  local status=0
  wait "$app" || status=$?
  app=
  return "$status"
}
