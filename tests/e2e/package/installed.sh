#!/usr/bin/env bash
# The Debian package installed for real, as a person installs it (`apt install ./zorvik_*.deb`,
# its dependencies from the archive), on a machine of its own: a throwaway Debian root
# (scripts/debian13.sh runs it in the Debian 13 one). Checks `zorvik --version`, the desktop
# entry, the GNOME Shell extension's files for the shell found there, and the administrator
# helper at the path the polkit action names; then removes the package.
# Usage: tests/e2e/package/installed.sh BUILD_DIR      (as root)
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

cmake --build "$build" --target zorvik zorvik_package_docs >/dev/null
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/zorvik_*.deb)
note "$(basename "$deb"): Depends $(dpkg-deb -f "$deb" Depends)"
# (apt reads the local file as the user _apt: the file must be readable to it.)
chmod 755 "$work" "$work/out"
(cd "$work/out" && DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -qq -y \
  --no-install-recommends install "./$(basename "$deb")" >"$work/apt.log" 2>&1) ||
  { tail -n 20 "$work/apt.log"; fail "apt install ./$(basename "$deb") failed"; }
# (Once removed, the package is not known to apt at all: a second purge fails, and is no failure.)
trap 'DEBIAN_FRONTEND=noninteractive apt-get -qq -y purge zorvik >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
note "apt installed it"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
shown=$(zorvik --version)
[ "$shown" = "Zorvik ${version%.*} ($(sed -n 's/^ZORVIK_BUILD_NUMBER:STRING=//p' "$build/CMakeCache.txt"))" ] ||
  fail "zorvik --version said \"$shown\""
note "zorvik --version: $shown"

entry=/usr/share/applications/zorvik.desktop
[ -f "$entry" ] || fail "no $entry"
grep -qx 'Type=Application' "$entry" && grep -qx 'Exec=zorvik' "$entry" && grep -qx 'Icon=zorvik' "$entry" ||
  fail "the desktop entry does not start zorvik with its icon: $(grep -E '^(Type|Exec|Icon)=' "$entry" | tr '\n' ' ')"
command -v "$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")" >/dev/null || fail "the entry's Exec is not on PATH"
[ -f /usr/share/icons/hicolor/scalable/apps/zorvik.svg ] || fail "no icon for the entry"
note "desktop entry: $(grep -E '^(Name|Exec|Icon)=' "$entry" | tr '\n' ' ')"

ext=/usr/share/gnome-shell/extensions/zorvik@example.zorvik
for f in metadata.json extension.js stylesheet.css; do [ -f "$ext/$f" ] || fail "no $ext/$f"; done
major=$(gnome-shell --version 2>/dev/null | grep -o '[0-9]*' | head -n 1 || true)
if [ -n "$major" ]; then
  grep -q "\"$major\"" "$ext/metadata.json" || fail "the extension is not for GNOME Shell $major: $(grep shell-version "$ext/metadata.json")"
  if [ "$major" -ge 45 ]; then
    grep -q '^export default class' "$ext/extension.js" || fail "GNOME Shell $major needs the ES-module extension"
  fi
fi
note "extension files for GNOME Shell ${major:-?}: $(ls "$ext" | tr '\n' ' ')"

applet=/usr/share/cinnamon/applets/zorvik@example.zorvik
for f in metadata.json applet.js stylesheet.css; do [ -f "$applet/$f" ] || fail "no $applet/$f"; done
grep -q '"uuid": "zorvik@example.zorvik"' "$applet/metadata.json" || fail "the applet's metadata names another uuid"
grep -q '^function main(' "$applet/applet.js" || fail "the applet has no main() for Cinnamon to call"
note "Cinnamon applet files: $(ls "$applet" | tr '\n' ' ')"

plasmoid=/usr/share/plasma/plasmoids/example.zorvik.title
# For Plasma 5 or 6, as the build made it: its plugin in that Qt's QML path.
plasma=$(sed -n 's/.*"X-Zorvik-Plasma": "\([0-9]\)".*/\1/p' "$plasmoid/metadata.json" 2>/dev/null)
[ -n "$plasma" ] || fail "the Plasma widget's metadata names no Plasma"
plugin=$(qtpaths -qt"$plasma" --query QT_INSTALL_QML 2>/dev/null ||
  echo /usr/lib/x86_64-linux-gnu/qt"$plasma"/qml)/example/zorvik
for f in "$plasmoid/metadata.json" "$plasmoid/contents/ui/main.qml" "$plugin/qmldir"; do
  [ -f "$f" ] || fail "no $f"
done
grep -q '"Id": "example.zorvik.title"' "$plasmoid/metadata.json" || fail "the Plasma widget's metadata names another id"
note "Plasma widget files: $(cd "$plasmoid" && find . -type f | tr '\n' ' '), its plugin in $plugin"

policy=/usr/share/polkit-1/actions/example.zorvik.kill-process.policy
[ -f "$policy" ] || fail "no $policy"
helper=$(sed -n 's|.*"org.freedesktop.policykit.exec.path">\([^<]*\)<.*|\1|p' "$policy")
[ -n "$helper" ] || fail "the polkit action names no helper"
[ -x "$helper" ] || fail "the polkit action names $helper, which the package does not install ($(dpkg -L zorvik | grep kill-helper))"
dpkg -S "$helper" >/dev/null 2>&1 || fail "$helper is not the package's"
note "administrator helper at the action's path: $helper"

DEBIAN_FRONTEND=noninteractive apt-get -qq -y purge zorvik >/dev/null
[ ! -e /usr/bin/zorvik ] || fail "zorvik is still there after removal"
[ ! -e "$applet" ] || fail "the Cinnamon applet is still there after removal"
[ ! -e "$plasmoid" ] && [ ! -e "$plugin" ] || fail "the Plasma widget is still there after removal"
note "removed"
echo "installed package: all checks passed"
