#!/usr/bin/env bash
# Runs one case of a host program as a host developer would: the program is
# copied into a folder of its own (the library reads its debug settings and
# scripts beside the host executable), an emulated board serves it, and the
# windows go to Qt's offscreen platform, to an X server started here, or to
# no display at all.
#
#   run_host.sh <offscreen|x|none|dead-x|dead-wayland> <emulator> <case> <host> [args...]
#
# dead-x and dead-wayland name a display that no server answers (a stale
# session's DISPLAY, a WAYLAND_DISPLAY with no compositor): the case must
# run as without a display, with one line on stderr that says so.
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

emulator_args=(--dir "$work/boards")
case "$case_name" in
  failed-connect)
    # Two boards that log every command they decode.
    emulator_args+=(--boards 2) ;;
  exit|monitor)
    # The second status monitor and its poller are running at the exit;
    # the monitor's case looks for its window.
    printf '[Debug]\r\nMonitor=2\r\nMonitorPeriode=20\r\n' >"$work/CRVN2Debug.ini" ;;
  locale)
    # The user's environment names a locale whose decimal point is a comma;
    # the host never calls setlocale (its locale stays "C"). Made here from
    # the system's locale sources: a case that cannot make it is skipped.
    mkdir -p "$work/locales"
    if ! localedef -i fr_FR -f UTF-8 "$work/locales/fr_FR.UTF-8" >/dev/null 2>&1; then
      echo "host locale: cannot make fr_FR.UTF-8 (package locales)" >&2
      exit 77
    fi
    export LOCPATH="$work/locales" LC_ALL=fr_FR.UTF-8 ;;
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
  question)
    # The plasma table's file, damaged: 64 KiB of bytes with no size line.
    python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 131 + 7) & 0xFF for i in range(65536)))' \
      >"$work/MaterialData.txt" ;;
  hook-box | hook-error | hook-spin)
    # The card from a step; WriteParameter, once a later step armed it,
    # shows a box, fails, or never returns.
    case "$case_name" in
      hook-box) hook="MessageBox('hook ' .. n)" ;;
      hook-error) hook="error('hook failed')" ;;
      hook-spin) hook="CRVN_SetCuttingSpeed(91) while true do end" ;;
    esac
    cat >"$work/CRVN2DLLScript.lua" <<LUA
armed = false
function EventManualControl() CRVN_Parameters() return 0 end
function EventStartProcess() armed = true return 0 end
function WriteParameter(n, v)
  if armed then $hook end
end
LUA
    ;;
  exec)
    # Script work inside C calls of Lua's libraries: a step waiting for a
    # child process in a loop, one building a 2 GB string, and the timer
    # script reading a child's pipe. Each child writes its process number
    # beside the host first.
    cat >"$work/CRVN2DLLScript.lua" <<'LUA'
function EventToolDown()
  CRVN_SetCuttingSpeed(81)
  while true do
    os.execute("echo $$ > step.pid; exec sleep 30")
    CRVN_SetOutput(4, true)
  end
end
function EventDrilling()
  CRVN_SetCuttingSpeed(82)
  local s = string.rep(string.rep("x", 2^20), 2^10)
  s = s .. s
  return 0
end
LUA
    cat >"$work/CRVN2DLLScriptTimer.lua" <<'LUA'
function CRVNScriptTimer()
  local f = io.popen("echo $$ > timer.pid; exec sleep 30")
  f:read("*a")
  f:close()
end
LUA
    ;;
  hook-exit)
    # GetInput never returns for input 7; a step waits for the script lock.
    # The sanitizer fills what is freed, so that a thread still running a
    # freed script state meets garbage (as it would without the sanitizer)
    # and says so on stderr, which this case keeps empty.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-}:max_free_fill_size=1048576"
    cat >"$work/CRVN2DLLScript.lua" <<'LUA'
function GetInput(n, v)
  if n == 7 then
    CRVN_SetCuttingSpeed(90)
    while true do end
  end
  return v
end
function EventStartProcess()
  return 0
end
LUA
    ;;
  param-wait)
    # The timer script writes a parameter; the board keeps every write
    # under way, so the call waits for its completion.
    emulator_args+=(--busy-writes)
    printf 'function CRVNScriptTimer()\n  CRVN_WriteParameter(5, 9)\nend\n' >"$work/CRVN2DLLScriptTimer.lua" ;;
esac

# The board: its first line says the socket is there. It logs every
# command it decodes, as it reads it.
export CRVN2_HOST_BOARD_LOG="$work/board.log"
emulator_args+=(--log "$CRVN2_HOST_BOARD_LOG")
coproc EMU { exec "$emulator" "${emulator_args[@]}"; }
pids+=("$EMU_PID")
read -r _ <&"${EMU[0]}"

case "$display" in
  offscreen) export QT_QPA_PLATFORM=offscreen; unset DISPLAY WAYLAND_DISPLAY ;;
  none) unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY; export CRVN2_HOST_NO_VIEWS=1 ;;
  dead-x)
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    number=177
    while [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
    export DISPLAY=":$number" CRVN2_HOST_NO_VIEWS=1 ;;
  dead-wayland)
    unset QT_QPA_PLATFORM DISPLAY
    export WAYLAND_DISPLAY=wayland-9 CRVN2_HOST_NO_VIEWS=1 ;;
  x)
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    mkfifo "$work/display"
    # -noreset: a server that reset when its last client left (the host's
    # look with xdotool) would refuse the windows' connection meanwhile.
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
    pids+=("$!")
    read -r number <"$work/display"
    export DISPLAY=":$number" ;;
esac

# Runs the host; exactly one line of its stderr holds pattern (what it is
# about goes in the failure's text).
run_with_one_line() {
  local pattern="$1" about="$2" lines
  shift 2
  "$run" "$@" 2>"$work/stderr" || status=$?
  cat "$work/stderr" >&2
  lines="$(grep -c "$pattern" "$work/stderr" || true)"
  if [ "$lines" != 1 ]; then
    echo "host $case_name ($display): $lines lines on stderr about $about, not 1" >&2
    [ "$status" -ne 0 ] || status=1
  fi
}

status=0
if [ "$case_name" = rounds ] || [ "$case_name" = heap ] || [ "$case_name" = hook-exit ]; then
  # A normal round says nothing: a Qt warning (an application made on
  # another thread than Qt's main one, timers on a thread Qt does not know)
  # fails the case. So does, at an exit, a sanitizer's report or a script's
  # error box from a thread that ran on after the exit began its teardown
  # (the exit ends the process with status 0 before the report ends it). The C library's allocator keeps one arena for every
  # thread and no per-thread cache of freed blocks, so the heap in use the
  # case compares is all that is allocated, not what a cache holds.
  GLIBC_TUNABLES=glibc.malloc.arena_max=1:glibc.malloc.tcache_count=0 "$run" "$@" 2>"$work/stderr" || status=$?
  if [ -s "$work/stderr" ]; then
    cat "$work/stderr" >&2
    echo "host $case_name ($display): warnings on stderr" >&2
    [ "$status" -ne 0 ] || status=1
  fi
elif [[ "$display" == dead-* ]]; then
  run_with_one_line 'no display server answers' "the display" "$@"
elif [[ "$case_name" == core-* || "$case_name" == gui-* ]]; then
  # An application without widgets: one line says why the windows stay
  # models, however many windows were asked for.
  run_with_one_line 'cannot hold widgets' "the application" "$@"
else
  "$run" "$@" || status=$?
fi
if [ "$case_name" = failed-connect ] && [ "$status" -eq 0 ]; then
  # What the connects (each first sends a probe of 14, 13, then 12 items,
  # which drains what an earlier host may have left) and the two closing
  # queries send; any command of the failed connection that reached a
  # board would stand between them.
  expected="board0: GetSysInfo mask=0x3FFF
board0: GetSysInfo mask=0x40
board1: GetSysInfo mask=0x1FFF
board1: GetSysInfo mask=0x40
board1: GetInputAll
board0: GetSysInfo mask=0xFFF
board0: GetSysInfo mask=0x40
board0: GetInputAll"
  if [ "$(cat "$CRVN2_HOST_BOARD_LOG")" != "$expected" ]; then
    printf 'the boards received:\n%s\n' "$(cat "$CRVN2_HOST_BOARD_LOG")" >&2
    status=1
  fi
fi
if [ "$status" -ne 0 ]; then echo "host $case_name ($display) exited with $status" >&2; fi
exit "$status"
