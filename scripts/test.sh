#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer+UndefinedBehaviorSanitizer
# and runs every test, then builds the threaded suites with ThreadSanitizer
# and runs them; then checks the install and the Debian packages
# (scripts/check-install.sh) and fuzzes every fuzz target with libFuzzer
# (scripts/fuzz.sh). Prints the time of each stage at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Each stage's wall time and the processor time of what it ran (on a
# loaded machine the second, divided by the cores, tells what the stage
# would take on a machine of its own).
timings=()
times_file="$(mktemp)"
cpu=0
cpu_now() {  # cpu: the processor seconds of the children waited for so far
  times >"$times_file"
  cpu=$(tail -n 1 "$times_file" | awk '{ s = 0; for (i = 1; i <= 2; i++) { split($i, a, "m"); sub("s", "", a[2]); s += a[1] * 60 + a[2] } printf "%d", s }')
}
summary() {
  local status=$?
  if [ ${#timings[@]} -gt 0 ]; then
    echo "---- stage times (${jobs} cores): wall, processor"
    printf '%s\n' "${timings[@]}"
    cpu_now
    printf '%-34s %5d s %6d s\n' "total" "$SECONDS" "$cpu"
  fi
  rm -f "$times_file"
  exit "$status"
}
trap summary EXIT
stage() {  # stage <name> <command...>: runs the command and records its times
  local name="$1" start=$SECONDS cpu_start
  cpu_now
  cpu_start=$cpu
  shift
  echo "==== $name"
  "$@"
  cpu_now
  timings+=("$(printf '%-34s %5d s %6d s' "$name" $((SECONDS - start)) $((cpu - cpu_start)))")
}

asan() {
  scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DCRVN2_SANITIZE=address -DCRVN2_BUILD_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs"
}

tsan() {
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCRVN2_SANITIZE=thread \
    -DCRVN2_BUILD_BENCH=OFF -DCRVN2_BUILD_GUI=OFF >/dev/null
  cmake --build build/tsan -j "$jobs" --target threaded_tests
  # Address-space randomisation off: some kernels map memory where TSan cannot shadow it.
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    setarch "$(uname -m)" -R ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L threaded
}

# lintian checks the packages; clang and its runtimes build the fuzz targets.
stage "Debian packages for the build" scripts/install-deps.sh lintian clang-14 libclang-rt-14-dev
stage "ASan+UBSan build and tests" asan
stage "TSan build and threaded tests" tsan
stage "install and package checks" scripts/check-install.sh build/package
stage "fuzz build and runs" scripts/fuzz.sh build/fuzz
