#!/usr/bin/env bash
# The player panel's cost under Xvfb: CPU while playing with the spectrum analyzer shown against
# the same with the window hidden (median of ROUNDS alternating pairs), and redraws per second
# while stopped. Usage: bench/player_panel.sh BUILD_DIR [WORK_DIR]
# (BUILD_DIR configured with -DZEVO_BUILD_BENCH=ON).
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
work="${2:-/tmp/zevo-player-bench}"
rounds="${ROUNDS:-3}"
seconds="${SECONDS_PER_RUN:-20}"
bench="$build/bench/player_panel_bench"
mkdir -p "$work"
cd "$work"
[ -f music.wav ] || ffmpeg -nostdin -v error -y -f lavfi -i "anoisesrc=c=pink:r=44100:a=0.3:d=120:seed=1" \
  -ac 2 -c:a pcm_s16le music.wav
run() { xvfb-run -a -s "-screen 0 1280x800x24" "$bench" "$@"; }
for _ in $(seq "$rounds"); do
  run play music.wav "$seconds" shown
  run play music.wav "$seconds" hidden
done
run stopped 10
