#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
# Tests never touch the user's settings or data: HOME and the XDG folders point at a
# temporary folder, the tests run headless inside their own D-Bus session.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" Release -DZEVO_BUILD_TESTS=ON

sandbox="$(mktemp -d /tmp/zevo-test.XXXXXX)"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data"
export XDG_RUNTIME_DIR="$sandbox/runtime" QT_QPA_PLATFORM=offscreen
export ZEVO_OUTPUT_DEVICE="${ZEVO_OUTPUT_DEVICE:-Null output}"
cd "$root/build"
dbus-run-session -- ctest --output-on-failure -j "$(nproc)" "$@"
