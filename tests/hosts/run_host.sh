#!/usr/bin/env bash
# Runs one case of a host program as a host developer would: the program is
# copied into a folder of its own (the library reads its debug settings and
# scripts beside the host executable), an emulated board serves it, and the
# windows go to Qt's offscreen platform, to an X server started here, or to
# no display at all.
#
#   run_host.sh <offscreen|x|none> <emulator> <case> <host> [args...]
#
# Exits with the host's status; a host killed by a signal fails.
set -euo pipefail
display="$1" emulator="$2" case_name="$3" host="$4"
shift 4

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cp "$host" "$work/"
run="$work/$(basename "$host")"
mkdir -p -m 700 "$work/runtime" "$work/boards" "$work/home"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" CRVN2_DEVICE_DIR="$work/boards"
unset CRVN2_SCREENSHOT_DIR

case "$case_name" in
  exit)
    # The second status monitor and its poller are running at the exit.
    printf '[Debug]\r\nMonitor=2\r\nMonitorPeriode=20\r\n' >"$work/CRVN2Debug.ini" ;;
  timers)
    # Both scripts define a timer, with the default period.
    printf 'function CRVNScriptTimer()\nend\n' >"$work/CRVN2DLLScript.lua"
    printf 'function CRVNScriptTimer()\nend\n' >"$work/CRVN2DLLScriptTimer.lua" ;;
  step)
    # A step that waits for an input that stays off, one that never ends,
    # and a DisConnect hook for the disconnection at the unload.
    cat >"$work/CRVN2DLLScript.lua" <<'LUA'
function EventToolDown()
  CRVN_SetCuttingSpeed(77)
  repeat local v = CRVN_GetInput(2) until v == 1
  return 0
end
function EventLiftUp()
  CRVN_SetCuttingSpeed(78)
  while true do end
end
function DisConnect()
end
LUA
    ;;
  jog)
    printf 'function EventManualControl()\n  OxySettingDlg()\n  return 0\nend\n' >"$work/CRVN2DLLScript.lua" ;;
  hook-box | hook-error)
    # The card from a step; WriteParameter, once a later step armed it,
    # shows a box or fails.
    if [ "$case_name" = hook-box ]; then hook="MessageBox('hook ' .. n)"; else hook="error('hook failed')"; fi
    cat >"$work/CRVN2DLLScript.lua" <<LUA
armed = false
function EventManualControl() CRVN_Parameters() return 0 end
function EventStartProcess() armed = true return 0 end
function WriteParameter(n, v)
  if armed then $hook end
end
LUA
    ;;
esac

# The board: its first line says the socket is there. It logs every
# command it decodes, as it reads it.
export CRVN2_HOST_BOARD_LOG="$work/board.log"
coproc EMU { exec "$emulator" --dir "$work/boards" --log "$CRVN2_HOST_BOARD_LOG"; }
pids+=("$EMU_PID")
read -r _ <&"${EMU[0]}"

case "$display" in
  offscreen) export QT_QPA_PLATFORM=offscreen; unset DISPLAY WAYLAND_DISPLAY ;;
  none) unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY; export CRVN2_HOST_NO_VIEWS=1 ;;
  x)
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    mkfifo "$work/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
    pids+=("$!")
    read -r number <"$work/display"
    export DISPLAY=":$number" ;;
esac

status=0
if [ "$case_name" = rounds ] || [ "$case_name" = heap ]; then
  # A normal round says nothing: a Qt warning (an application made on
  # another thread than Qt's main one, timers on a thread Qt does not know)
  # fails the case. The C library's allocator keeps one arena for every
  # thread and no per-thread cache of freed blocks, so the heap in use the
  # case compares is all that is allocated, not what a cache holds.
  GLIBC_TUNABLES=glibc.malloc.arena_max=1:glibc.malloc.tcache_count=0 "$run" "$@" 2>"$work/stderr" || status=$?
  if [ -s "$work/stderr" ]; then
    cat "$work/stderr" >&2
    echo "host $case_name ($display): warnings on stderr" >&2
    [ "$status" -ne 0 ] || status=1
  fi
else
  "$run" "$@" || status=$?
fi
if [ "$status" -ne 0 ]; then echo "host $case_name ($display) exited with $status" >&2; fi
exit "$status"
