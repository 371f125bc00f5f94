#!/usr/bin/env bash
# Decoding speed of Zevo's audio layer against the ffmpeg program, on 10-minute files of
# MP3, FLAC, Ogg Vorbis, AAC (M4A) and WAV, and the mixing speed and start latency.
# Usage: bench/audio_decode.sh BUILD_DIR [WORK_DIR]   (BUILD_DIR configured with -DZEVO_BUILD_BENCH=ON)
# For PulseAudio figures run "audio_bench latency FILE \"PulseAudio: ...\" MS" against a running
# server (keep a silent stream open on an idle null sink: it starts late otherwise).
# Each decode is run ROUNDS times alternately with ffmpeg; the best wall time of each counts.
set -euo pipefail
build="${1:?build folder}"
work="${2:-/tmp/zevo-audio-bench}"
rounds="${ROUNDS:-5}"
bench="$(cd "$build" && pwd)/bench/audio_bench"
mkdir -p "$work"
cd "$work"

# Ten minutes of two independent noises (pink left, brown right): no encoder finds shortcuts.
if [ ! -f source.wav ]; then
  ffmpeg -nostdin -v error -y -filter_complex \
    "anoisesrc=c=pink:r=44100:a=0.3:d=600:seed=1[a];anoisesrc=c=brown:r=44100:a=0.3:d=600:seed=2[b];[a][b]amerge=inputs=2" \
    -c:a pcm_s16le source.wav
fi
make() { [ -f "$1" ] || ffmpeg -nostdin -v error -y -i source.wav "${@:2}" "$1"; }
make bench.mp3 -c:a libmp3lame -b:a 192k
make bench.flac -c:a flac
make bench.ogg -c:a libvorbis -q:a 5
make bench.m4a -c:a aac -b:a 192k
make bench.wav -c:a pcm_s16le
[ -f source48.wav ] || ffmpeg -nostdin -v error -y -i source.wav -ar 48000 source48.wav

now() { date +%s.%N; }
best() { sort -n | head -1; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
printf '%-10s %10s %10s %7s\n' file "zevo (s)" "ffmpeg (s)" ratio
for f in bench.mp3 bench.flac bench.ogg bench.m4a bench.wav; do
  ours=(); theirs=()
  for ((i = 0; i < rounds; i++)); do
    t=$(now); ffmpeg -nostdin -v quiet -i "$f" -f null - ; theirs+=("$(calc "$(now) - $t")")
    t=$(now); "$bench" decode "$f" >/dev/null; ours+=("$(calc "$(now) - $t")")
  done
  o=$(printf '%s\n' "${ours[@]}" | best); r=$(printf '%s\n' "${theirs[@]}" | best)
  printf '%-10s %10.3f %10.3f %7.3f\n' "$f" "$o" "$r" "$(calc "$o / $r")"
done

"$bench" mix source.wav source.wav
"$bench" mix source48.wav source48.wav
"$bench" latency source.wav "Null output" 500
"$bench" latency source.wav "Null output" 100
"$bench" latency source.wav "Null output" 500 idle
"$bench" latency source.wav "Null output" 100 idle
