#!/usr/bin/env bash
# Main-window responsiveness in a private home: start with an empty library and with a
# 200,000-record library (made once with ZevoTool list build), play a tone, scan a folder of
# 300 small MP3 files. Usage: bench/main_window.sh [BUILD_DIR]  (a build with -DZEVO_BUILD_BENCH=ON)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build}"
work="$(mktemp -d /tmp/zevo-mwbench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/data/Zevo" "$work/run" "$work/scan"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" ZEVO_OUTPUT_DEVICE="Null output"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=20" -ac 2 "$work/tone.mp3"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=330:duration=2" -ac 2 "$work/short.mp3"
for d in $(seq 10); do mkdir -p "$work/scan/$d"; for f in $(seq 30); do cp "$work/short.mp3" "$work/scan/$d/$f.mp3"; done; done

echo "== empty library"
"$build/bench/main_window_bench" --play "$work/tone.mp3" --scan "$work/scan"
echo "== 200,000 records"
rm -f "$work/data/Zevo/"*.zvd
python3 "$here/make_library_records.py" 200000 | "$build/src/tool/ZevoTool" list build "$work/data/Zevo/Default.zvd" >/dev/null 2>&1
"$build/bench/main_window_bench"
