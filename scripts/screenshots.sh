#!/usr/bin/env bash
# Takes the README's screenshots of the windows into docs/screenshots/, on an X server (Xvfb) as
# large as the windows want: each widget test that shows a window worth a picture grabs it when
# ZEVO_SCREENSHOTS names a folder (the ripper/converter and the tag editor also at 200 %); then
# the real program with its windows (scripts/screenshots-main.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/docs/screenshots"
if [ -z "${ZEVO_SHOTS_INNER:-}" ]; then
  "$root/scripts/build.sh" "$root/build" Release -DZEVO_BUILD_TESTS=ON
  export ZEVO_SHOTS_INNER=1
  exec xvfb-run -a -s "-screen 0 2800x1800x24" "$0" "$@"
fi

sandbox="$(mktemp -d /tmp/zevo-shots.XXXXXX)"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/runtime" "$sandbox/200" "$out"
chmod 700 "$sandbox/runtime"
(
  export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
  export XDG_RUNTIME_DIR="$sandbox/runtime" QT_QPA_PLATFORM=xcb ZEVO_SCREENSHOTS="$out"
  export ZEVO_OUTPUT_DEVICE="${ZEVO_OUTPUT_DEVICE:-Null output}"
  cd "$root/build"
  # The CD view with a named disc, the ripper/converter window during a job, their dialogs.
  dbus-run-session -- tests/ui/ui_cd_encoder_tests >/dev/null
  dbus-run-session -- tests/ui/ui_tests --gtest_filter='CDDBMultipleMatches*:EncoderSettings*' >/dev/null
  # The tag editor with three tracks, the filename-to-tag wizard, the organizer, the scan progress.
  dbus-run-session -- tests/ui/ui_tags_tests \
      --gtest_filter='TagEditTest.ManyRecords*:TagEditTest.WizardPreviews*:OrganizeForm.*:AddFolderTest.Scans*' >/dev/null
  # At 200 %: the ripper/converter and the tag editor, saved with the suffix "-200".
  export QT_SCALE_FACTOR=2 ZEVO_SCREENSHOTS="$sandbox/200"
  dbus-run-session -- tests/ui/ui_cd_encoder_tests --gtest_filter='EncoderFormTest.AutoStart*' >/dev/null
  dbus-run-session -- tests/ui/ui_tags_tests --gtest_filter='TagEditTest.ManyRecords*' >/dev/null
  for name in encoder tageditor-three-tracks; do cp "$sandbox/200/$name.png" "$out/$name-200.png"; done
)
# The real program under the same X server: the main window with each skin, each gadget, the
# Queue and History lists, the "Radio station" dialog, most of them at 200 % too.
"$root/scripts/screenshots-main.sh" "$root/build"
echo "Screenshots in $out"
