#!/usr/bin/env bash
# Makes a 200,000-record library with ZevoTool list build (once) and runs the data-source
# benchmarks on it. Usage: bench/datasource_bench.sh [BUILD_DIR] [benchmark options...]
# The build needs -DZEVO_BUILD_BENCH=ON.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift $(( $# > 0 ? 1 : 0 ))
library="$("$root/bench/big_library.sh" "$build")"
"$build/bench/datasource_bench" --library "$library" "$@"
