#!/usr/bin/env bash
# Builds the fuzz harnesses of tests/fuzz with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) into build-fuzz and runs each
# for the given seconds (default 60), as many at once as there are cores (at
# most 8; FUZZ_JOBS sets another number).
# Each starts from its committed seed corpus (tests/fuzz/corpus/<harness>);
# what it finds new goes to build-fuzz/corpus/<harness>, a crashing input to
# build-fuzz/findings/. To keep a crash fixed, copy its input into the
# harness's committed corpus: the test suite replays every file there.
# usage: scripts/fuzz.sh [seconds] [harness...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
scripts/setup.sh
dir=build-fuzz
if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  mapfile -t harnesses < <(cd tests/fuzz && ls ./*Fuzz.cpp | sed 's|^\./||; s|\.cpp$||')
fi
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Fuzz -DTAMBRELL_BENCH=OFF >/dev/null
cmake --build "$dir" -- "${harnesses[@]/#/fuzz_}"
mkdir -p "$dir/findings" "$dir/logs"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

run() {
  local h=$1
  mkdir -p "$dir/corpus/$h"
  # -timeout: one input taking this long is a finding (a hang), not a slow run.
  "$dir/tests/fuzz/fuzz_$h" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$dir/findings/$h-" "$dir/corpus/$h" "tests/fuzz/corpus/$h" >"$dir/logs/$h.log" 2>&1
}

jobs=${FUZZ_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
pids=()
for h in "${harnesses[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run "$h" &
  pids+=("$!")
done
failed=0
for i in "${!harnesses[@]}"; do
  h=${harnesses[$i]}
  if wait "${pids[$i]}"; then status="no finding"; else status="FINDING (see $dir/logs/$h.log)"; failed=1; fi
  log="$dir/logs/$h.log"
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | tail -1 | awk '{print $2}')
  # The corpus as libFuzzer last counted it (inputs/size), seeds included.
  corpus=$(grep -o 'corp: [0-9]*/[0-9a-zA-Z]*' "$log" | tail -1 | awk '{print $2}')
  printf '%-24s %10s executions in %ss (%s/s), corpus %s: %s\n' "$h" "${execs:-?}" "$seconds" "${rate:-?}" \
    "${corpus:-?}" "$status"
done
exit $failed
