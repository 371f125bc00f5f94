#!/usr/bin/env bash
# Figures of the sound chain: the mixer's cost with the whole chain on two overlapping channels
# (44.1 kHz and 48 kHz files on a 44.1 kHz output), the call-to-sound latency, and ZevoTool
# render against the ffmpeg program (CPU time, alternating runs, median of ROUNDS pairs).
# Usage: bench/sound.sh BUILD_DIR [WORK_DIR]   (BUILD_DIR configured with -DZEVO_BUILD_BENCH=ON)
# With PULSE_SERVER set to a private server with a null sink (PLATFORM.md says how to run one),
# the latency is also measured there, and a minute of tone played by ZevoTool is recorded from
# the sink's monitor and searched for dropouts. The settings used are Zevo's defaults.
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
work="${2:-/tmp/zevo-sound-bench}"
rounds="${ROUNDS:-5}"
bench="$build/bench/sound_bench"
tool="$build/src/tool/ZevoTool"
mkdir -p "$work"
cd "$work"
# The benches read Zevo's settings; give them a home of their own.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

if [ ! -f source.wav ]; then
  ffmpeg -nostdin -v error -y -filter_complex \
    "anoisesrc=c=pink:r=44100:a=0.3:d=600:seed=1[a];anoisesrc=c=brown:r=44100:a=0.3:d=600:seed=2[b];[a][b]amerge=inputs=2" \
    -c:a pcm_s16le source.wav
fi
[ -f source48.wav ] || ffmpeg -nostdin -v error -y -i source.wav -ar 48000 source48.wav
[ -f bench.mp3 ] || ffmpeg -nostdin -v error -y -i source.wav -c:a libmp3lame -b:a 192k bench.mp3
[ -f short.wav ] || ffmpeg -nostdin -v error -y -i source.wav -t 60 short.wav
[ -f short48.wav ] || ffmpeg -nostdin -v error -y -i source48.wav -t 60 short48.wav

"$bench" mix source.wav source.wav
"$bench" mix source48.wav source48.wav
"$bench" cpu short.wav short.wav 20
"$bench" cpu short48.wav short48.wav 20
"$bench" response short.wav "Null output" 500
if [ -n "${PULSE_SERVER:-}" ]; then
  sink=$("$tool" devices | grep -m1 '^PulseAudio: ' || true)
  if [ -n "$sink" ]; then
    "$bench" response short.wav "$sink" 500
    # Dropouts: a minute of tone played by ZevoTool, recorded from the sink's monitor.
    [ -f tone.wav ] || ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=60" -ac 2 tone.wav
    monitor=$(pactl list short sources | awk '/monitor/ { print $2; exit }')
    parec --device="$monitor" --format=float32le --channels=2 --rate=44100 > tone.raw &
    rec=$!
    sleep 0.5
    "$tool" play tone.wav --device "$sink" >/dev/null
    sleep 0.5
    kill "$rec"; wait "$rec" 2>/dev/null || true
    "$bench" gaps tone.raw
  fi
fi

# CPU seconds (user + system) of one command.
cpu() { local TIMEFORMAT='%U %S'; { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f", $1 + $2 }'; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
ours=(); theirs=()
for ((i = 0; i < rounds; i++)); do
  theirs+=("$(cpu ffmpeg -nostdin -v quiet -y -i bench.mp3 -f wav out_ffmpeg.wav)")
  ours+=("$(cpu "$tool" render bench.mp3 -o out_zevo.wav)")
done
o=$(printf '%s\n' "${ours[@]}" | median); t=$(printf '%s\n' "${theirs[@]}" | median)
echo "render of a 10-minute MP3, CPU seconds, median of $rounds pairs: ZevoTool $o, ffmpeg $t, ratio $(awk "BEGIN { printf \"%.2f\", $o / $t }")"
