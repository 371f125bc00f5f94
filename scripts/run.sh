#!/usr/bin/env bash
# Quick start: installs what Zevo needs, builds it in Release and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" Release
exec "$root/build/src/app/Zevo" "$@"
