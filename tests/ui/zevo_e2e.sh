#!/usr/bin/env bash
# End-to-end run of the real Zevo on an X server (run under xvfb-run): a temporary home with a
# one-track library, the sound going to the WAV file output. Like a user at the keyboard
# (xdotool): Ctrl+P runs the Play command, the keyboard's play/pause media key pauses, Alt+F4
# closes. Then the WAV must hold sound, must not have grown while
# paused, and the window's settings must be saved.
# Usage: zevo_e2e.sh ZEVO ZEVOTOOL
set -euo pipefail
zevo="$1"
tool="$2"
work="$(mktemp -d /tmp/zevo-e2e.XXXXXX)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/zevo.log" ] && cat "$work/zevo.log" >&2; exit 1; }

mkdir -p "$work/home" "$work/config" "$work/data" "$work/run" "$work/music"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=30" -ac 2 \
  -metadata title="Test Tone" -metadata artist="Zevo" "$work/music/tone.mp3"
"$tool" scan "$work/music" >/dev/null 2>&1 || fail "ZevoTool scan"

export ZEVO_OUTPUT_DEVICE="WAV file output" ZEVO_WAV_OUTPUT="$work/out.wav"
"$zevo" >"$work/zevo.log" 2>&1 &
pid=$!

wid="$(timeout 30 xdotool search --sync --onlyvisible --name "Zevo - Enjoy Music!" | head -1)" ||
  fail "the main window did not show"
title="$(xdotool getwindowname "$wid")"
[ "$title" = "Zevo - Enjoy Music!" ] || fail "the window caption reads \"$title\""
key() { xdotool windowfocus --sync "$wid" 2>/dev/null || true; xdotool key --window "$wid" --clearmodifiers "$@"; }
size() { stat -c %s "$work/out.wav" 2>/dev/null || echo 0; }

sleep 1
key ctrl+p
for _ in $(seq 50); do [ "$(size)" -gt 400000 ] && break; sleep 0.2; done
[ "$(size)" -gt 400000 ] || fail "no sound written after Play"

key XF86AudioPlay
sleep 1
paused="$(size)"
sleep 1.5
[ "$(size)" -eq "$paused" ] || fail "the sound went on after Pause ($paused -> $(size) bytes)"

key alt+F4
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "Zevo did not end after Alt+F4"
wait "$pid" || fail "Zevo ended with an error"
pid=""

stat="$(sox "$work/out.wav" -n stat 2>&1)"
rms="$(awk '/RMS +amplitude/ {print $3}' <<<"$stat")"
peak="$(awk '/Maximum amplitude/ {print $3}' <<<"$stat")"
# Well above silence (smart volume, the fade-in and the silence before Play make it quieter).
awk -v r="$rms" -v p="$peak" 'BEGIN { exit !(r > 0.001 && p > 0.005) }' ||
  fail "the WAV holds no sound (RMS $rms, peak $peak)"
grep -q '^\[MainForm\]' "$XDG_CONFIG_HOME/Zevo/Zevo.conf" || fail "the window's settings were not saved"
echo "OK: $(size) bytes of sound, RMS $rms, peak $peak"
