#!/usr/bin/env bash
# Memory and start time with a large library:
#   bench/library_memory.sh BUILD_DIR [COUNT] [RUNS]
# Builds a COUNT-record (default 200,000) "Default.zvd" with "ZevoTool list build" in private
# folders, then (1) runs library_load_bench (the data module and the library maintainer alone:
# time to Loaded, resident memory after loading, peak) RUNS times, and (2) starts Zevo itself
# headless with it and reports its resident memory once settled and its peak.
# Needs a build configured with -DZEVO_BUILD_BENCH=ON.
set -euo pipefail
build="$(cd "${1:?usage: library_memory.sh BUILD_DIR [COUNT] [RUNS]}" && pwd)"
count="${2:-200000}"
runs="${3:-3}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d /tmp/zevo-memory-bench.XXXXXX)"
zevo_pid=""
cleanup() {
    if [[ -n "$zevo_pid" ]]; then kill "$zevo_pid" 2>/dev/null || true; wait "$zevo_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/config" "$work/data/Zevo" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=offscreen ZEVO_OUTPUT_DEVICE="Null output"

/usr/bin/python3 "$here/make_library_records.py" "$count" > "$work/records.jsonl"
"$build/src/tool/ZevoTool" list build "$work/data/Zevo/Default.zvd" < "$work/records.jsonl"
rm "$work/records.jsonl"
echo "library: $count records, $(du -m "$work/data/Zevo/Default.zvd" | cut -f1) MB"

echo "== data module + library maintainer"
for i in $(seq "$runs"); do "$build/bench/library_load_bench"; done

echo "== Zevo (headless), settled after loading"
mb() { awk -v f="$1" '$1 == f { printf "%.0f", $2 / 1024 }' "/proc/$zevo_pid/status"; }
for i in $(seq "$runs"); do
    "$build/src/app/Zevo" > /dev/null 2>&1 &
    zevo_pid=$!
    last=0; still=0
    for _ in $(seq 600); do
        sleep 0.2
        now=$(mb VmRSS:)
        if [[ "$now" == "$last" ]]; then still=$((still + 1)); else still=0; fi
        last=$now
        [[ $still -ge 15 ]] && break
    done
    echo "run $i: resident $(mb VmRSS:) MB, peak $(mb VmHWM:) MB"
    kill "$zevo_pid"; wait "$zevo_pid" 2>/dev/null || true; zevo_pid=""
done
