#!/usr/bin/env bash
# Configures and builds the project.
# Usage: scripts/build.sh [BUILD_DIR] [BUILD_TYPE] [extra cmake args...] [-- TARGET...]
# Without targets everything is built (with the tests unless -DZEVO_BUILD_TESTS=OFF).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$root/build}"
type="${2:-Release}"
shift $(( $# > 2 ? 2 : $# ))
cmake_args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
[ $# -gt 0 ] && shift # the "--"
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${cmake_args[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
