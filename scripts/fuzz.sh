#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build (-DQUORVEL_FUZZ=ON) for a bounded time each, starting
# from the seed corpus in tests/fuzz/corpus/. New inputs go to BUILD/fuzz-corpus/, crashes to
# BUILD/fuzz-crashes/ (a crash fails the run; copy the file to tests/fuzz/found/<target>/ to keep it
# as a regression test). Usage: scripts/fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]}
seconds=${2:-20}
targets=(${FUZZ_TARGETS:-mark records archive zip gzip image template})
failed=()
printf '%-10s %12s %10s\n' target executions exec/s
for t in "${targets[@]}"; do
  bin="$build/tests/fuzz/fuzz_$t"
  work="$build/fuzz-corpus/$t"
  crashes="$build/fuzz-crashes/$t"
  mkdir -p "$work" "$crashes"
  log="$build/fuzz-$t.log"
  # A single input running 10 s counts as a hang; 2 GB of memory as a leak of the decoders' caps.
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$work" "$root/tests/fuzz/corpus/$t" >"$log" 2>&1; then
    failed+=("$t")
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  printf '%-10s %12s %10s\n' "$t" "$runs" "$rate"
done
if ((${#failed[@]})); then
  echo "[fuzz] crashes or hangs in: ${failed[*]} (logs: $build/fuzz-<target>.log, inputs: $build/fuzz-crashes/)" >&2
  exit 1
fi
