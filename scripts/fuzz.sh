#!/usr/bin/env bash
# Builds every fuzz target with libFuzzer (clang-14; the libraries they link
# carry coverage counters, ASan and UBSan), checks that the counters are in
# the libraries, and runs each target from its seed corpus, a few at a time.
# A crash, leak, timeout or sanitizer report fails the run, and the log
# keeps the report and the input that caused it (base64) with the command
# that replays it.
#   scripts/fuzz.sh [build dir]          (default build/fuzz)
# Environment: FUZZ_SECONDS per target (default 60); FUZZ_BUDGET, the most
# seconds the runs may take in all (default 480): with many targets each
# gets budget / rounds instead; FUZZ_JOBS targets at a time (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/fuzz}"
seconds="${FUZZ_SECONDS:-60}"
budget="${FUZZ_BUDGET:-480}"
parallel="${FUZZ_JOBS:-2}"

fail() { echo "fuzz: $*" >&2; exit 1; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCRVN2_LIBFUZZER=ON -DCRVN2_BUILD_GUI=OFF -DCRVN2_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

# The libraries under test are instrumented, not only the targets' own files.
for lib in libcrvn2_core.a libwshttp.a; do
  path="$(find "$build" -name "$lib" -not -path '*/CMakeFiles/*' | head -n 1)"
  [ -n "$path" ] || fail "$lib not built"
  count="$(nm -A "$path" 2>/dev/null | grep -c '__sanitizer_cov' || true)"
  [ "$count" -gt 0 ] || fail "$lib holds no coverage counters (__sanitizer_cov)"
  echo "$lib: $count __sanitizer_cov references"
done

list="$build/fuzz/fuzz_targets.txt"
[ -s "$list" ] || fail "no fuzz targets listed in $list"
targets=$(wc -l <"$list")
rounds=$(( (targets + parallel - 1) / parallel ))
if [ $((rounds * seconds)) -gt "$budget" ]; then
  seconds=$((budget / rounds))
  [ "$seconds" -ge 10 ] || seconds=10
fi
echo "fuzzing $targets targets for $seconds s each, $parallel at a time"

out="$(mktemp -d "${TMPDIR:-/tmp}/crvn2-fuzz.XXXXXX")"
scratch_root=/dev/shm
[ -w "$scratch_root" ] || scratch_root="$out"
scratch="$(mktemp -d "$scratch_root/crvn2-fuzz-scratch.XXXXXX")"
trap 'rm -rf "$out" "$scratch"' EXIT

# run_target <name> <program> <seed corpus> <max_len>
run_target() {
  local name="$1" program="$2" seeds="$3" max_len="$4"
  local dir="$out/$name"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$scratch/$name/tmp" "$scratch/$name/runtime"
  chmod 700 "$scratch/$name/runtime"
  local args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$dir/artifacts/")
  [ "$max_len" -gt 0 ] && args+=(-max_len="$max_len")
  local corpora=("$dir/corpus")
  [ -d "$seeds" ] && corpora+=("$seeds")
  echo "$program ${args[*]} ${corpora[*]}" >"$dir/command"
  local status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  TMPDIR="$scratch/$name/tmp" XDG_RUNTIME_DIR="$scratch/$name/runtime" \
    timeout --kill-after=10 $((seconds + 120)) "$program" "${args[@]}" "${corpora[@]}" \
    >"$dir/log" 2>&1 || status=$?
  echo "$status" >"$dir/status"
}

mapfile -t entries <"$list"
for entry in "${entries[@]}"; do
  IFS=$'\t' read -r name program seeds max_len <<<"$entry"
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_target "$name" "$program" "$seeds" "$max_len" </dev/null &
done
wait

failed=0
for entry in "${entries[@]}"; do
  IFS=$'\t' read -r name program seeds max_len <<<"$entry"
  dir="$out/$name"
  status="$(cat "$dir/status" 2>/dev/null || echo missing)"
  artifacts=("$dir"/artifacts/*)
  [ -e "${artifacts[0]}" ] || artifacts=()
  if [ "$status" = "0" ] && [ ${#artifacts[@]} -eq 0 ]; then
    stats="$(grep -E '^#[0-9]+.*(DONE|cov:)' "$dir/log" | tail -n 1 | sed 's/^#/runs /')"
    echo "$name: passed ($stats)"
    continue
  fi
  failed=1
  echo "==== $name FAILED (exit status $status)"
  echo "---- end of its log:"
  tail -n 120 "$dir/log"
  for a in "${artifacts[@]}"; do
    size=$(stat -c %s "$a")
    echo "---- reproducer $(basename "$a") ($size bytes), base64:"
    if [ "$size" -le 524288 ]; then base64 -w 76 "$a"; else head -c 524288 "$a" | base64 -w 76; echo "(first 512 KiB only)"; fi
    echo "---- replay: base64 -d > input <<'EOF' ... EOF; $program input"
  done
  echo "---- command: $(cat "$dir/command")"
done
[ "$failed" -eq 0 ] || fail "a fuzz target failed"
echo "all $targets fuzz targets passed"
