#!/usr/bin/env bash
# Screenshots of Zevo for people and for the README: starts the real program under xvfb-run with
# a generated library of a few tones in a temporary home, plays a file (Ctrl+P) and saves the
# main window as PNG into docs/screenshots/: each skin, each gadget panel, the window at 200 %.
# A gadget that this build does not offer shows no panel (its picture equals the plain one).
# Usage: scripts/screenshots-main.sh [BUILD_DIR] (scripts/screenshots.sh runs it)   (needs xvfb-run, xdotool, imagemagick, ffmpeg)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
out="$root/docs/screenshots"
mkdir -p "$out"

if [ -z "${ZEVO_SHOTS_INNER:-}" ]; then
  export ZEVO_SHOTS_INNER=1
  exec xvfb-run -a -s "-screen 0 2800x1800x24" "$0" "$@"
fi

work="$(mktemp -d /tmp/zevo-shots.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config/Zevo" "$work/data" "$work/run" "$work/music"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb
export ZEVO_OUTPUT_DEVICE="WAV file output" ZEVO_WAV_OUTPUT="$work/out.wav"

i=0
for t in "Morning Tone:Test Band:220" "Evening Tone:Test Band:330" "Night Tone:Other Band:440"; do
  IFS=: read -r title artist freq <<<"$t"
  i=$((i + 1))
  ffmpeg -loglevel error -f lavfi -i "sine=frequency=$freq:duration=60" -ac 2 \
    -metadata title="$title" -metadata artist="$artist" -metadata album="Tones" \
    -metadata track="$i" "$work/music/$i.mp3"
done
"$build/src/tool/ZevoTool" scan "$work/music" >/dev/null

# The id of Zevo's main window, once it shows (empty after 30 s).
main_window() {
  local wid=""
  for _ in $(seq 60); do
    wid="$(xdotool search --onlyvisible --name "Zevo - Enjoy Music!" 2>/dev/null | tail -1)" || true
    [ -n "$wid" ] && xdotool getwindowgeometry "$wid" >/dev/null 2>&1 && break
    wid=""
    sleep 0.5
  done
  echo "$wid"
}

# shot NAME SKIN GADGET [SCALE]: one run of Zevo with these settings, one picture.
shot() {
  local name="$1" skin="$2" gadget="$3" scale="${4:-1}"
  cat >"$work/config/Zevo/Zevo.conf" <<CONF
[Application]
SkinName=$skin
TrayVisible=ivMinimized
[MainForm]
SettingForm=$gadget
CONF
  QT_SCALE_FACTOR="$scale" "$build/src/app/Zevo" >"$work/zevo.log" 2>&1 &
  local pid=$!
  local wid
  wid="$(main_window)"
  [ -n "$wid" ] || { echo "Zevo did not show its window" >&2; cat "$work/zevo.log" >&2; exit 1; }
  sleep 1
  xdotool windowfocus "$wid" 2>/dev/null || true
  xdotool key ctrl+p 2>/dev/null || true
  sleep 2
  wid="$(main_window)"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/$name.png"
  xdotool key alt+F4 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" || true
  echo "$out/$name.png"
}

shot main Black sfNone
shot skin-blue Blue sfNone
shot skin-silver Silver sfNone
shot gadget-equalizer Black sfEqualizer
shot gadget-crossfader Black sfCrossFader
shot gadget-random Black sfRandomSettings
shot gadget-playercontrols Black sfPlayerControls
shot main-200 Black sfNone 2
