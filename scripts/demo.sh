#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts an emulated board in
# a temporary folder, runs the example host against it with the trace on and
# prints the trace file; then runs the download program once against a local
# file server and shows that the file arrived whole.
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
  printf '[Debug]\r\nVerbose=2\r\n' >"$demo_dir/host/CRVN2Debug.ini"
  status=0
  CRVN2_DEVICE_DIR="$demo_dir/boards" timeout 120 \
    "$demo_dir/host/crvn2-example-host" --lib "$build/Sources/libCRVN2.so" || status=$?
  stop_emulator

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

# ---- Download program -------------------------------------------------------
# (its part of the main job goes here)
