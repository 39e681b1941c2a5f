#!/usr/bin/env bash
# Sets up, builds and runs every test (all CTest labels: unit, e2e, crash,
# window, server). Window tests need an X server; without DISPLAY the whole
# run goes under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${TAMBRELL_UNDER_XVFB:-}" ]; then
  export TAMBRELL_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
jobs=$(nproc)
scripts/build.sh Release build
# --timeout: the limit of any test that sets none of its own (seconds).
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 120 "$@"
# The unit and end-to-end tests (the fuzz corpus replays among them) run once
# more under AddressSanitizer and UndefinedBehaviorSanitizer: a read past a
# buffer, a use after free, a leak or undefined behaviour fails the run.
# Only what those labels run is built here (unit_e2e_tests), not the window,
# server and crash programs: it keeps the run within the CI's time on 2 cores.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=ASan -DTAMBRELL_BENCH=OFF >/dev/null
cmake --build build-asan --target unit_e2e_tests
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 120 -L 'unit|e2e'
# The threaded queues run once more under ThreadSanitizer.
# Tests named *Concurrent* are the ones that exercise other threads.
scripts/build.sh TSan build-tsan test_src_core test_engine_core
for t in build-tsan/tests/test_src_core build-tsan/tests/test_engine_core; do
  TSAN_OPTIONS="halt_on_error=1" "$t" --gtest_filter='*Concurrent*' --gtest_brief=1
done
