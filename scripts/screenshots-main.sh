#!/usr/bin/env bash
# Screenshots of Zevo for people and for the README: starts the real program under xvfb-run (with
# openbox, so windows have their frames) with a generated library of a few tones in a temporary
# home, plays a file (Ctrl+P) and saves the windows as PNG into docs/screenshots/: each skin, each
# gadget panel, the Queue and History lists, the "Radio station" dialog; most also at 200 %.
# A gadget that this build does not offer shows no panel (its picture equals the plain one).
# Usage: scripts/screenshots-main.sh [BUILD_DIR] (scripts/screenshots.sh runs it on its X server)
# (needs xvfb-run, openbox, xdotool, xprop, imagemagick, ffmpeg)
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
wm=""
# At the end (also on a failure) Zevo, if it still runs, and the window manager go.
trap 'for p in ${pid:-} $wm; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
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
# Every run starts from this library, with empty Queue and History.
cp -a "$work/data" "$work/data.clean"

# The id of the visible window named NAME, once it shows (empty after 30 s).
window_named() {
  local wid=""
  for _ in $(seq 150); do
    wid="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1)" || true
    [ -n "$wid" ] && xdotool getwindowgeometry "$wid" >/dev/null 2>&1 && break
    wid=""
    sleep 0.2
  done
  echo "$wid"
}

# wait_until COMMAND...: polls COMMAND for up to 10 s.
wait_until() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# The window manager, started again should it have gone; it is up once it names itself on the
# root window.
window_manager() {
  if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
    openbox >>"$work/openbox.log" 2>&1 &
    wm=$!
  fi
  wait_until wm_up ||
    { echo "openbox did not start" >&2; cat "$work/openbox.log" >&2; exit 1; }
}
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
# framed WINDOW: the window manager has put its frame around WINDOW.
framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q =; }
wav_size() { stat -c %s "$work/out.wav" 2>/dev/null || echo 0; }
wav_grows() { [ "$(wav_size)" -gt "$1" ]; }

pid=""
wid=""
scale=1
X=0 Y=0 WIDTH=0 HEIGHT=0

# start SCALE SKIN GADGET [MAINPANEL [RANDOM]]: Zevo with these settings, its window active, a
# file playing.
start() {
  scale="$1"
  rm -rf "$work/data" "$work/out.wav"
  cp -a "$work/data.clean" "$work/data"
  cat >"$work/config/Zevo/Zevo.conf" <<CONF
[Application]
SkinName=$2
TrayVisible=ivMinimized
KeyboardHook=false
DefaultEnterAction=dacQueue
[MainForm]
SettingForm=$3
MainPanelForm=${4:-mpfDatabase}
[NewFileProvider]
RandomPlay=${5:-true}
CONF
  window_manager
  QT_SCALE_FACTOR="$scale" "$build/src/app/Zevo" >"$work/zevo.log" 2>&1 &
  pid=$!
  wid="$(window_named "Zevo - Enjoy Music!")"
  [ -n "$wid" ] || { echo "Zevo did not show its window" >&2; cat "$work/zevo.log" >&2; exit 1; }
  wait_until framed "$wid" || echo "Zevo's window has no frame" >&2
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool key ctrl+p
  # Playing: about a second of sound is written.
  wait_until wav_grows 200000 || echo "Zevo did not play" >&2
  sleep 0.5
}

# click LEFT TOP: a click at logical point (LEFT, TOP) of the main window's client area; a
# negative value counts from the right or bottom edge.
click() {
  local x=$(($1 * scale)) y=$(($2 * scale))
  [ "$1" -lt 0 ] && x=$((WIDTH + x))
  [ "$2" -lt 0 ] && y=$((HEIGHT + y))
  xdotool mousemove --sync $((X + x)) $((Y + y)) click 1
  # The pointer goes off the windows, so no tooltip or hover shows in the pictures.
  xdotool mousemove 2790 1790
  sleep 0.3
}

# save WINDOW NAME: the window with its frame as docs/screenshots/NAME.png.
save() {
  sleep 0.5
  import -frame -window "$1" "$out/$2.png"
  echo "$out/$2.png"
}

stop() {
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  xdotool key alt+F4 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" || true
}

# shot NAME SKIN GADGET [SCALE]: one run of Zevo with these settings, one picture.
shot() {
  start "${4:-1}" "$2" "$3"
  save "$wid" "$1"
  stop
}

# lists SUFFIX SCALE: the library, then the Queue (the two tracks below the playing one, queued
# with Enter), then the History after those two have played (Ctrl+N twice).
lists() {
  # In list order, so the pictures are the same at every run.
  start "$2" Black sfNone mpfDatabase false
  save "$wid" "main$1"
  # The library's grid (the middle of the left side) takes the keys.
  click 360 300
  xdotool key Home Down shift+End Return
  sleep 0.5
  save "$wid" "queue$1"
  for _ in 1 2; do
    local size
    size="$(wav_size)"
    xdotool key ctrl+n
    wait_until wav_grows $((size + 200000)) || true
  done
  # The Queue's grid (low in the right panel), then Ctrl+Tab to the History tab next to it.
  click -137 -100
  xdotool key ctrl+Tab
  save "$wid" "history$1"
  stop
}

# radio SUFFIX SCALE: Insert in the Radio list opens the "Radio station" dialog, filled in.
radio() {
  start "$2" Black sfNone mpfRadio
  click 360 300
  xdotool key Insert
  local dialog
  dialog="$(window_named "Radio station")"
  [ -n "$dialog" ] || { echo "The Radio station dialog did not show" >&2; exit 1; }
  wait_until framed "$dialog" || echo "The Radio station dialog has no frame" >&2
  xdotool type --delay 20 "Test Radio"
  xdotool key Tab
  xdotool type --delay 20 "http://radio.example.org:8000/stream"
  save "$dialog" "radio-station$1"
  xdotool key Escape
  stop
}

lists "" 1
lists -200 2
radio "" 1
radio -200 2
shot skin-blue Blue sfNone
shot skin-silver Silver sfNone
shot gadget-equalizer Black sfEqualizer
shot gadget-crossfader Black sfCrossFader
shot gadget-random Black sfRandomSettings
shot gadget-random-200 Black sfRandomSettings 2
shot gadget-playercontrols Black sfPlayerControls
