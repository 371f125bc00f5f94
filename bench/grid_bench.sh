#!/usr/bin/env bash
# Times the music library window on the 200,000-record library of the benchmarks, offscreen.
# Usage: bench/grid_bench.sh [BUILD_DIR] [--png OUT.png]
# The build needs -DZEVO_BUILD_BENCH=ON.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift $(( $# > 0 ? 1 : 0 ))
library="$("$root/bench/big_library.sh" "$build")"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/grid_bench" --library "$library" "$@"
