#!/usr/bin/env bash
# Runs a program on an X server of its own with a window manager, as a user's
# desktop has: Xvfb picks a free display number (-displayfd) so parallel runs
# never meet, openbox manages the windows. Both go when the program ends; its
# exit status is this script's.
#
#   run_on_x.sh PROGRAM [ARGS...]
set -euo pipefail
dir="$(mktemp -d "${TMPDIR:-/tmp}/crvn2-x.XXXXXX")"
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
# -noreset: a server that reset when its last client left (a look with
# xprop or xdotool) would refuse a client that connects meanwhile.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
# The server writes its display number once it accepts clients.
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
openbox --sm-disable >"$dir/wm.log" 2>&1 &
wm_pid=$!
# The window manager is up once it names itself on the root window.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  kill -0 "$wm_pid" 2>/dev/null || { cat "$dir/wm.log" >&2; exit 1; }
  sleep 0.05
done
status=0
"$@" || status=$?
exit "$status"
