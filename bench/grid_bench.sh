#!/usr/bin/env bash
# Makes a 200,000-record library with ZevoTool list build (once) and times the music library
# window on it, offscreen. Usage: bench/grid_bench.sh [BUILD_DIR] [--png OUT.png]
# The build needs -DZEVO_BUILD_BENCH=ON.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift $(( $# > 0 ? 1 : 0 ))
library="$build/bench/library-200000.zvd"
if [ ! -s "$library" ]; then
  python3 "$root/bench/make_library_records.py" 200000 | "$build/src/tool/ZevoTool" list build "$library"
fi
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/grid_bench" --library "$library" "$@"
