#!/usr/bin/env bash
# Quick start: installs what Zevo needs, builds its programs in Release (not the tests, which
# scripts/test.sh builds) and starts Zevo.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
# Zevo names ZevoLauncher in the desktop entry it writes at start; ZevoTool is its companion;
# ZevoDesktopFiles is what "cmake --install build" runs.
"$root/scripts/build.sh" "$root/build" Release -- Zevo ZevoLauncher ZevoTool ZevoDesktopFiles
exec "$root/build/src/app/Zevo" "$@"
