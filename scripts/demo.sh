#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts an emulated board in
# a temporary folder, runs the example host against it with the trace on,
# opens every window of the library and keeps their pictures in
# build/release/screenshots, and prints the trace file; runs the host once
# more over the libusb path against an emulated USB board; then runs the
# download program once against a local file server and shows that the file
# arrived whole.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRVN2_BUILD_TESTS=OFF -DCRVN2_BUILD_BENCH=OFF
echo "build finished"

# ---- Controller library: an emulated board and the example host ----------
# The board emulator serves one board in a temporary folder; the example host
# runs from a copy in its own folder (the library's host folder), where the
# debug settings switch the trace file on; the trace is printed at the end.
(
  set -euo pipefail
  build="$PWD/build/release"
  demo_dir="$(mktemp -d "${TMPDIR:-/tmp}/crvn2-demo.XXXXXX")"
  emulator_pid=""
  stop_emulator() {
    if [ -n "$emulator_pid" ]; then
      kill "$emulator_pid" 2>/dev/null || true
      wait "$emulator_pid" 2>/dev/null || true
      emulator_pid=""
    fi
  }
  trap 'stop_emulator; rm -rf "$demo_dir"' EXIT
  mkdir -p "$demo_dir/boards" "$demo_dir/host"

  "$build/tools/board-emulator/crvn2-board-emulator" --dir "$demo_dir/boards" >"$demo_dir/emulator.out" &
  emulator_pid=$!
  for _ in $(seq 100); do
    compgen -G "$demo_dir/boards/*.sock" >/dev/null && break
    kill -0 "$emulator_pid" 2>/dev/null || { echo "the board emulator did not start" >&2; exit 1; }
    sleep 0.05
  done
  echo "emulated board: $(head -n 1 "$demo_dir/emulator.out")"

  cp "$build/examples/host/crvn2-example-host" "$demo_dir/host/"
  # The machine's scripts: the cutting sequence and the timer script.
  cp examples/scripts/CRVN2DLLScript.lua examples/scripts/CRVN2DLLScriptTimer.lua "$demo_dir/host/"
  # The trace file on, and the second status monitor among the windows.
  printf '[Debug]\r\nVerbose=2\r\nMonitor=2\r\n' >"$demo_dir/host/CRVN2Debug.ini"
  # After the cutting sequence the host opens every window of the library;
  # each one's picture goes to the screenshots folder (offscreen without a
  # display).
  screenshots="$build/screenshots"
  rm -rf "$screenshots"
  status=0
  CRVN2_DEVICE_DIR="$demo_dir/boards" timeout 120 \
    "$demo_dir/host/crvn2-example-host" --lib "$build/Sources/libCRVN2.so" \
    --dialogs --screenshots "$screenshots" || status=$?
  stop_emulator
  echo "---- window pictures ----"
  if compgen -G "$screenshots/*.png" >/dev/null; then
    ls -1 "$screenshots"/*.png
    echo "the pictures of the library's windows are in $screenshots"
  else
    echo "(no pictures: the Qt views were not built)"
  fi

  echo "---- trace file CRVN2DebugFile.txt ----"
  if [ -f "$demo_dir/host/CRVN2DebugFile.txt" ]; then
    # 8-bit text ("N\xB0" is the degree sign): shown as UTF-8
    iconv -f ISO-8859-1 -t UTF-8 "$demo_dir/host/CRVN2DebugFile.txt"
  else
    echo "(no trace file)"
  fi
  echo "---- end of trace ----"
  exit "$status"
)

# ---- The same host over the real USB path ------------------------------------
# The library's libusb back-end against an emulated USB board (umockdev): the
# host finds the board through libusb's own enumeration and every packet
# moves as a USB bulk transfer. The same run as above, without the windows.
(
  set -euo pipefail
  build="$PWD/build/release"
  usb_emulator="$build/tools/usb-board-emulator/crvn2-usb-board-emulator"
  if [ ! -x "$usb_emulator" ]; then
    echo "(no emulated USB board: umockdev's development files were missing at the build)"
    exit 0
  fi
  usb_dir="$(mktemp -d "${TMPDIR:-/tmp}/crvn2-usb-demo.XXXXXX")"
  trap 'rm -rf "$usb_dir"' EXIT
  cp "$build/examples/host/crvn2-example-host" examples/scripts/CRVN2DLLScript.lua \
    examples/scripts/CRVN2DLLScriptTimer.lua "$usb_dir/"
  echo "---- example host over USB (libusb, emulated USB board) ----"
  env -u CRVN2_DEVICE_DIR timeout 120 "$usb_emulator" -- \
    "$usb_dir/crvn2-example-host" --lib "$build/Sources/libCRVN2.so"
)

# ---- Download program -------------------------------------------------------
# A local file server (python3 -m http.server on 127.0.0.1) serves a generated
# file. Downloader runs once (offscreen when there is no display) with its
# download URL and report host pointed at that server through
# KV_DOWNLOADER_URL and KV_DOWNLOADER_REPORT_HOST, two variables that exist
# for this demo and the tests. Its per-download record is seeded with a
# target on the demo's Desktop, so no Save-As dialog is needed; once the file
# has arrived, the run is ended the way the end of a desktop session ends it
# (SIGTERM), and the file is compared with the served one.
(
  set -euo pipefail
  build="$PWD/build/release"
  demo_dir="$(mktemp -d "${TMPDIR:-/tmp}/downloader-demo.XXXXXX")"
  server_pid=""
  program_pid=""
  stop_all() {
    for pid in $program_pid $server_pid; do
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    done
    program_pid=""
    server_pid=""
  }
  trap 'stop_all; rm -rf "$demo_dir"' EXIT
  mkdir -p "$demo_dir/www" "$demo_dir/home/Desktop" "$demo_dir/settings"
  head -c 16777216 /dev/urandom >"$demo_dir/www/CorvaneSetup.exe"

  port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$demo_dir/www" >"$demo_dir/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.05
  done

  export HOME="$demo_dir/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export DOWNLOADER_USER_SETTINGS="$demo_dir/settings/user.reg"
  export DOWNLOADER_MACHINE_SETTINGS="$demo_dir/settings/machine.reg"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
  export KV_DOWNLOADER_URL="http://127.0.0.1:$port/CorvaneSetup.exe"
  export KV_DOWNLOADER_REPORT_HOST="127.0.0.1:$port"

  # The stored target (the settings store's text form: a string value is
  # type 1 and its bytes in hexadecimal, with the terminating zero).
  target="$HOME/Desktop/CorvaneSetup.exe"
  : >"$target"
  hex="$(printf '%s' "$target" | od -An -v -tx1 | tr -d ' \n')"
  printf 'WsSettings 1\n[SOFTWARE\\Vantorel\\KV Downloader\\Downloader]\nlocation=1:%s00\n' "$hex" \
    >"$DOWNLOADER_USER_SETTINGS"

  expected="$(stat -c %s "$demo_dir/www/CorvaneSetup.exe")"
  echo "downloading $KV_DOWNLOADER_URL ($expected bytes) into $target"
  "$build/downloader/Downloader" >"$demo_dir/downloader.log" 2>&1 &
  program_pid=$!
  for _ in $(seq 1200); do
    [ "$(stat -c %s "$target")" -ge "$expected" ] && break
    kill -0 "$program_pid" 2>/dev/null || { echo "Downloader ended early" >&2; cat "$demo_dir/downloader.log" >&2; exit 1; }
    sleep 0.05
  done
  sleep 2.5  # the dialog's next polls see the end of the transfer
  kill -TERM "$program_pid"
  status=0
  wait "$program_pid" || status=$?
  program_pid=""
  echo "Downloader ended with status $status"
  sha256sum "$demo_dir/www/CorvaneSetup.exe" "$target" | sed "s|$demo_dir/||"
  if cmp -s "$demo_dir/www/CorvaneSetup.exe" "$target"; then
    echo "the file arrived whole"
  else
    echo "the downloaded file differs from the served one" >&2
    exit 1
  fi
  grep -q 'cgi-bin/redirect.cgi?&dest=downloaderreport&status=success' "$demo_dir/server.log" \
    && echo "closing report received by the local server"
  exit "$status"
)
