#!/usr/bin/env bash
# Makes the 200,000-record library of the benchmarks with ZevoTool list build (once) and prints
# its path. Usage: bench/big_library.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
library="$build/bench/library-200000.zvd"
if [ ! -s "$library" ]; then
  python3 "$root/bench/make_library_records.py" 200000 | "$build/src/tool/ZevoTool" list build "$library" >&2
fi
echo "$library"
