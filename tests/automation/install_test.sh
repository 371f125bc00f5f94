#!/usr/bin/env bash
# Installs the build into a temporary prefix as a desktop user would (cmake --install) and checks
# what the desktop needs: the programs, the icon in the hicolor theme, desktop entries that pass
# desktop-file-validate and name the installed programs, and the D-Bus activation file.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d /tmp/zevo-install.XXXXXX)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

programs=(Zevo ZevoLauncher ZevoTool)
for program in "${programs[@]}"; do
  [[ -x "$prefix/bin/$program" ]] || fail "bin/$program not installed"
done
[[ -s "$prefix/share/icons/hicolor/scalable/apps/zevo.svg" ]] || fail "icon not installed"

for entry in zevo zevo-player; do
  file="$prefix/share/applications/$entry.desktop"
  [[ -f "$file" ]] || fail "$entry.desktop not installed"
  desktop-file-validate "$file" || fail "$entry.desktop does not validate"
done
grep -qx "Exec=$prefix/bin/ZevoLauncher Play %f" "$prefix/share/applications/zevo.desktop" ||
  fail "zevo.desktop does not open files through the installed launcher"
grep -q "^MimeType=.*audio/mpeg;" "$prefix/share/applications/zevo.desktop" || fail "no audio MIME types"
grep -qx "Exec=$prefix/bin/Zevo" "$prefix/share/applications/zevo-player.desktop" ||
  fail "zevo-player.desktop does not start the installed Zevo"

service="$prefix/share/dbus-1/services/org.zevo.Zevo.service"
[[ -f "$service" ]] || fail "activation file not installed"
grep -qx "Name=org.zevo.Zevo" "$service" || fail "activation file names another bus name"
grep -qx "Exec=$prefix/bin/Zevo" "$service" || fail "activation file does not start the installed Zevo"
echo "installed into $prefix: ${programs[*]}, icon, desktop entries, activation file"
