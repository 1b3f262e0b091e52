#!/usr/bin/env bash
# Builds every fuzz target with libFuzzer (clang-14; the libraries they link
# carry coverage counters, ASan and UBSan), checks that the counters are in
# the libraries, and runs each target from its seed corpus, a few at a time.
# A crash, leak, timeout or sanitizer report fails the run, and the log
# keeps the report and the input that caused it (base64) with the command
# that replays it.
#
#   scripts/fuzz.sh [build dir]            (default build/fuzz)
#     Each target runs its fixed number of inputs (RUNS in fuzz/<name>.cmake)
#     with a fixed random seed: the same commit reaches the same inputs, and
#     ends with the same coverage, on any machine however fast or loaded.
#   scripts/fuzz.sh --time S [build dir]
#     Longer fuzzing by hand: each target runs S seconds with a seed of
#     libFuzzer's choosing. What it finds becomes a seed and a test.
#
# Environment: FUZZ_JOBS targets at a time (default 2); FUZZ_SEED the random
# seed of the fixed runs (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "fuzz: $*" >&2; exit 1; }

seconds=""
if [ "${1:-}" = "--time" ]; then
  seconds="${2:-}"
  [[ "$seconds" =~ ^[1-9][0-9]*$ ]] || fail "--time takes a number of seconds"
  shift 2
fi
[ $# -le 1 ] || fail "usage: scripts/fuzz.sh [--time S] [build dir]"
build="${1:-build/fuzz}"
parallel="${FUZZ_JOBS:-2}"
seed="${FUZZ_SEED:-1}"
[[ "$parallel" =~ ^[1-9][0-9]*$ ]] || fail "FUZZ_JOBS must be a positive number"
[[ "$seed" =~ ^[1-9][0-9]*$ ]] || fail "FUZZ_SEED must be a positive number"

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
if [ -n "$seconds" ]; then
  echo "fuzzing $targets targets for $seconds s each, $parallel at a time"
else
  echo "fuzzing $targets targets for their fixed runs with seed $seed, $parallel at a time"
fi

out="$(mktemp -d "${TMPDIR:-/tmp}/crvn2-fuzz.XXXXXX")"
scratch_root=/dev/shm
[ -w "$scratch_root" ] || scratch_root="$out"
scratch="$(mktemp -d "$scratch_root/crvn2-fuzz-scratch.XXXXXX")"
trap 'rm -rf "$out" "$scratch"' EXIT

# run_target <name> <program> <seed corpus> <max_len> <runs>
run_target() {
  local name="$1" program="$2" seeds="$3" max_len="$4" runs="$5"
  local dir="$out/$name"
  mkdir -p "$dir/corpus" "$dir/seeds" "$dir/artifacts" "$scratch/$name/tmp" "$scratch/$name/runtime"
  chmod 700 "$scratch/$name/runtime"
  local args=(-timeout=30 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/")
  local limit
  if [ -n "$seconds" ]; then
    args+=(-max_total_time="$seconds")
    limit=$((seconds + 120))
  else
    # The same inputs on every machine: no rereading of the corpus folder
    # at times of the clock (-reload=0), and no mutations taken from the
    # values the code compares (-use_cmp=0): those include pointers, whose
    # values follow the process's layout (its paths, its environment).
    # Without address randomisation (setarch -R) a target that orders
    # anything by address does so the same way on every run too.
    args+=(-seed="$seed" -runs="$runs" -reload=0 -use_cmp=0)
    limit=3600  # a hang of one input is caught by -timeout; this bounds the rest
  fi
  [ "$max_len" -gt 0 ] && args+=(-max_len="$max_len")
  # libFuzzer takes the seeds of one folder in the order the file system
  # lists them, and that order differs between machines: one folder per
  # seed, in the order of their names, makes it the same everywhere. New
  # inputs go to the first folder.
  local corpora=("$dir/corpus") i=0 file
  if [ -d "$seeds" ]; then
    while IFS= read -r -d '' file; do
      i=$((i + 1))
      mkdir "$dir/seeds/$i"
      cp "$file" "$dir/seeds/$i/"
      corpora+=("$dir/seeds/$i")
    done < <(find "$seeds" -type f -print0 | LC_ALL=C sort -z)
  fi
  echo "$program ${args[*]} $dir/corpus $seeds" >"$dir/command"
  local status=0 TIMEFORMAT='%R %U %S'
  { time ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      TMPDIR="$scratch/$name/tmp" XDG_RUNTIME_DIR="$scratch/$name/runtime" \
      timeout --kill-after=10 "$limit" setarch "$(uname -m)" -R "$program" "${args[@]}" "${corpora[@]}" \
      >"$dir/log" 2>&1 || status=$?; } 2>"$dir/times"
  echo "$status" >"$dir/status"
}

started=$(date +%s.%N)
mapfile -t entries <"$list"
for entry in "${entries[@]}"; do
  IFS=$'\t' read -r name program seeds max_len runs <<<"$entry"
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_target "$name" "$program" "$seeds" "$max_len" "$runs" </dev/null &
done
wait
wall=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')

failed=0
processor=0
for entry in "${entries[@]}"; do
  IFS=$'\t' read -r name program seeds max_len runs <<<"$entry"
  dir="$out/$name"
  status="$(cat "$dir/status" 2>/dev/null || echo missing)"
  read -r real user sys <"$dir/times" || true
  cpu=$(awk -v u="${user:-0}" -v s="${sys:-0}" 'BEGIN { printf "%.1f", u + s }')
  processor=$(awk -v a="$processor" -v b="$cpu" 'BEGIN { printf "%.1f", a + b }')
  artifacts=("$dir"/artifacts/*)
  [ -e "${artifacts[0]}" ] || artifacts=()
  if [ "$status" = "0" ] && [ ${#artifacts[@]} -eq 0 ]; then
    # The coverage reached, without the speed and memory figures that vary.
    stats="$(grep -E '^#[0-9]+.*(DONE|cov:)' "$dir/log" | tail -n 1 |
             sed -E 's/^#([0-9]+)[[:space:]]+[A-Z]+[[:space:]]+/runs \1 /; s/[[:space:]]+lim:.*//')"
    echo "$name: passed ($stats; ${real:-?} s, $cpu s processor)"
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
echo "fuzz runs: $wall s wall, $processor s processor"
[ "$failed" -eq 0 ] || fail "a fuzz target failed"
echo "all $targets fuzz targets passed"
