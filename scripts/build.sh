#!/usr/bin/env bash
# Configures and builds one configuration into a build folder.
# usage: scripts/build.sh [Release|Debug|ASan|TSan] [build-dir] [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
type=${1:-Release}
dir=${2:-build}
shift $(( $# > 2 ? 2 : $# ))
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$dir" -- "$@"
