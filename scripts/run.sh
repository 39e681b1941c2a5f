#!/usr/bin/env bash
# Sets up, builds the Release game and starts it in a window. Flags pass through:
#   scripts/run.sh --tv
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh Release build tambrell
exec build/tambrell "$@"
