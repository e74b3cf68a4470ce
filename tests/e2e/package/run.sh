#!/usr/bin/env bash
# The Debian package: builds it from the build directory with CPack, runs lintian (no errors
# or warnings), checks that the polkit action names the helper it installs (also for
# `cmake --install` with another prefix), checks its name and fields and that apt can resolve its dependencies here,
# installs it into a throwaway root, checks the files and `zorvik --version`, removes it
# again and checks nothing is left.
# Usage: tests/e2e/package/run.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

cmake --build "$build" --target zorvik zorvik_package_docs >/dev/null
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null)
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
deb="$work/out/zorvik_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$work/out")"
note "built $(basename "$deb")"

# lintian: errors and warnings fail, and so does a lintian that is missing or breaks down
# (status 1; 2 is an error tag); informational tags are shown. Our override, shown as used or
# (Debian 13's lintian no longer asks a helper in libexec for a manual page) as unused,
# proves it read the package.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh e2e-package)"
status=0
lintian --fail-on error --info --display-info --show-overrides "$deb" >"$work/lintian.txt" 2>&1 ||
  status=$?
grep -v '^N:' "$work/lintian.txt" | sed 's/^/-- lintian /'
[ "$status" = 0 ] || fail "lintian failed with status $status"
grep -E '^[EW]: ' "$work/lintian.txt" && fail "lintian reports errors or warnings"
grep -qE '^(O: zorvik: |I: zorvik: unused-override )no-manual-page \[usr/libexec/zorvik-kill-helper\]' \
  "$work/lintian.txt" ||
  fail "lintian did not check the package (no override shown)"

# One path for the kill helper: the polkit action's exec.path names the helper in the package,
# a root-owned executable, and /usr/bin/zorvik finds it at ../libexec from its own directory
# (the end-to-end test admin-kill runs it through the real pkexec).
action_helper() {  # action_helper POLICY_FILE: the action's exec.path
  sed -n 's|.*key="org.freedesktop.policykit.exec.path">\([^<]*\)<.*|\1|p' "$1"
}
policy=usr/share/polkit-1/actions/example.zorvik.kill-process.policy
dpkg-deb -x "$deb" "$work/files"
helper="$(action_helper "$work/files/$policy")"
note "the action's exec.path: $helper"
[ "$helper" = /usr/libexec/zorvik-kill-helper ] || fail "the action names \"$helper\""
dpkg-deb -c "$deb" | awk -v f=".$helper" '$6 == f && $1 ~ /^-rwxr-xr-x$/ && $2 == "root/root" { found = 1 }
  END { exit !found }' || fail "the package holds no root-owned executable $helper"
[ -x "$work/files/usr/bin/zorvik" ] || fail "the package holds no /usr/bin/zorvik"
# The XFCE panel plugin, where the build has it, in the folders the panel reads: the module in
# the panel's own library folder (the one it was built with, as its development files say).
if [ -f "$build/xfce4/panel/plugins/libzorvik.so" ]; then
  panel_libdir=$(pkg-config --variable=libdir libxfce4panel-2.0) || fail "no libxfce4panel-2.0.pc"
  module=${panel_libdir#/}/xfce4/panel/plugins/libzorvik.so
  [ -f "$work/files/$module" ] && [ -f "$work/files/usr/share/xfce4/panel/plugins/zorvik.desktop" ] ||
    fail "the package holds no XFCE panel plugin in the panel's folders ($module): $(dpkg-deb -c "$deb" | grep -o '[^ ]*libzorvik\.so')"
  note "the XFCE panel plugin: $module, usr/share/xfce4/panel/plugins/zorvik.desktop"
fi
status=0
"$work/files$helper" || status=$?
[ "$status" = 64 ] || fail "$helper without arguments exited $status, not 64 (bad arguments)"

# `cmake --install` with another prefix: the action names the helper under that prefix.
DESTDIR="$work/staged" cmake --install "$build" --prefix /opt/zorvik-check >/dev/null
staged="$work/staged/opt/zorvik-check"
helper="$(action_helper "$staged/share/polkit-1/actions/example.zorvik.kill-process.policy")"
[ "$helper" = /opt/zorvik-check/libexec/zorvik-kill-helper ] ||
  fail "cmake --install --prefix /opt/zorvik-check: the action names \"$helper\""
[ -x "$work/staged$helper" ] && [ -x "$staged/bin/zorvik" ] ||
  fail "cmake --install --prefix /opt/zorvik-check: no bin/zorvik or $helper"
note "cmake --install --prefix /opt/zorvik-check: the action names $helper, installed there"

depends="$(dpkg-deb -f "$deb" Depends)"
recommends="$(dpkg-deb -f "$deb" Recommends)"
note "Depends: $depends"
note "Recommends: $recommends"
[[ "$depends" == *libqt6widgets6* && "$depends" == *procps* && "$depends" == *qt6-translations-l10n* ]] ||
  fail "Depends lacks the Qt libraries, procps or Qt's translations"
[[ "$recommends" == *pkexec* ]] || fail "pkexec is not recommended"
apt-get -s -qq install "$deb" >/dev/null 2>&1 || fail "apt cannot resolve the package's dependencies"

# Installed into a throwaway root and removed again.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg=(dpkg --root="$root" --log="$work/dpkg.log" --force-depends --force-script-chrootless)
"${dpkg[@]}" --install "$deb" >/dev/null 2>"$work/dpkg.err"  # its dependencies are the host's
# The Plasma widget is the one the build made (for Plasma 5 or 6), its plugin in that Qt's QML path.
plasma=$(sed -n 's/.*"X-Zorvik-Plasma": "\([0-9]\)".*/\1/p' \
  "$build/presenters/plasma/example.zorvik.title/metadata.json" 2>/dev/null)
[ -n "$plasma" ] || fail "the build made no Plasma widget"
qml=$(sed -n "s/^ZORVIK_QT${plasma}_QML_DIR:STRING=//p" "$build/CMakeCache.txt")
for f in usr/bin/zorvik usr/share/applications/zorvik.desktop \
  usr/share/icons/hicolor/scalable/apps/zorvik.svg usr/share/icons/hicolor/256x256/apps/zorvik.png \
  usr/share/man/man1/zorvik.1.gz usr/share/doc/zorvik/copyright usr/share/doc/zorvik/changelog.gz \
  usr/libexec/zorvik-kill-helper usr/share/polkit-1/actions/example.zorvik.kill-process.policy \
  usr/share/cinnamon/applets/zorvik@example.zorvik/{metadata.json,applet.js,stylesheet.css} \
  usr/share/plasma/plasmoids/example.zorvik.title/{metadata.json,contents/ui/main.qml,contents/ui/Title.qml} \
  "usr/$qml"/example/zorvik/{qmldir,libzorvikplasmoidplugin.so}; do
  [ -f "$root/$f" ] || fail "not installed: /$f"
done
grep -q "MIT License" "$root/usr/share/doc/zorvik/copyright" || fail "the copyright file is not the licence"
shown="$("$root/usr/bin/zorvik" --version)"
expected="Zorvik ${version%.*} ($(sed -n 's/^ZORVIK_BUILD_NUMBER:STRING=//p' "$build/CMakeCache.txt"))"
[ "$shown" = "$expected" ] || fail "zorvik --version said \"$shown\", not \"$expected\""
note "installed; zorvik --version: $shown"
"${dpkg[@]}" --purge zorvik >/dev/null
left="$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/*")"
[ -z "$left" ] || fail "left after removal: $left"
note "removed; nothing left"
echo "package: all checks passed"
