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
ctest --test-dir build --output-on-failure -j "$jobs" "$@"
# The threaded queues run once more under ThreadSanitizer.
# Tests named *Concurrent* are the ones that exercise other threads.
scripts/build.sh TSan build-tsan test_src_core test_engine_core
for t in build-tsan/tests/test_src_core build-tsan/tests/test_engine_core; do
  TSAN_OPTIONS="halt_on_error=1" "$t" --gtest_filter='*Concurrent*' --gtest_brief=1
done
