#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer+UndefinedBehaviorSanitizer
# and runs every test, then builds the threaded suites with ThreadSanitizer
# and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DCRVN2_SANITIZE=address -DCRVN2_BUILD_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$jobs"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCRVN2_SANITIZE=thread \
  -DCRVN2_BUILD_BENCH=OFF -DCRVN2_BUILD_GUI=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target threaded_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# Address-space randomisation off: some kernels map memory where TSan cannot shadow it.
setarch "$(uname -m)" -R ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L threaded
