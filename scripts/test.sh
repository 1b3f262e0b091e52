#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer+UndefinedBehaviorSanitizer
# and runs every test, then builds the threaded suites with ThreadSanitizer
# and runs them; then checks the install and the Debian packages
# (scripts/check-install.sh) and fuzzes every fuzz target with libFuzzer
# (scripts/fuzz.sh). Prints the time of each stage at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
# lintian checks the packages; clang and its runtimes build the fuzz targets.
scripts/install-deps.sh lintian clang-14 libclang-rt-14-dev
jobs=$(nproc)

timings=()
summary() {
  local status=$?
  if [ ${#timings[@]} -gt 0 ]; then
    echo "---- stage times (${jobs} cores)"
    printf '%s\n' "${timings[@]}"
    printf '%-34s %5d s\n' "total" "$SECONDS"
  fi
  exit "$status"
}
trap summary EXIT
stage() {  # stage <name> <command...>: runs the command and records its time
  local name="$1" start=$SECONDS
  shift
  echo "==== $name"
  "$@"
  timings+=("$(printf '%-34s %5d s' "$name" $((SECONDS - start)))")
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

stage "ASan+UBSan build and tests" asan
stage "TSan build and threaded tests" tsan
stage "install and package checks" scripts/check-install.sh build/package
stage "fuzz build and runs" scripts/fuzz.sh build/fuzz
