#!/usr/bin/env bash
# Takes the README's screenshots of Zevo's windows, headless, into docs/screenshots/ (or the
# folder given). Usage: scripts/screenshots.sh [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(mkdir -p "${1:-$root/docs/screenshots}" && cd "${1:-$root/docs/screenshots}" && pwd)"
cmake --build "$root/build" --target ui_tags_tests >/dev/null

sandbox="$(mktemp -d /tmp/zevo-shots.XXXXXX)"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
export XDG_RUNTIME_DIR="$sandbox/runtime" QT_QPA_PLATFORM=offscreen ZEVO_SCREENSHOT_DIR="$out"

# The tag editor with three tracks, the filename-to-tag wizard, the organizer, the scan progress.
"$root/build/tests/ui/ui_tags_tests" --gtest_brief=1 \
    --gtest_filter='TagEditTest.ManyRecords*:TagEditTest.WizardPreviews*:OrganizeForm.*:AddFolderTest.Scans*'
echo "Screenshots in $out"
