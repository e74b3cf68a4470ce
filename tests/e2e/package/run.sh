#!/usr/bin/env bash
# The Debian package: builds it from the build directory with CPack, runs lintian (no errors
# or warnings), checks its name and fields and that apt can resolve its dependencies here,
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

# lintian: errors and warnings fail; informational tags are shown.
lintian --info --display-info "$deb" >"$work/lintian.txt" 2>&1 || true
grep -E '^[EW]: ' "$work/lintian.txt" && fail "lintian reports errors or warnings"
grep -E '^I: ' "$work/lintian.txt" | sed 's/^/-- lintian /' || true

depends="$(dpkg-deb -f "$deb" Depends)"
recommends="$(dpkg-deb -f "$deb" Recommends)"
note "Depends: $depends"
note "Recommends: $recommends"
[[ "$depends" == *libqt6widgets6* && "$depends" == *procps* ]] ||
  fail "Depends lacks the Qt libraries or procps"
[[ "$recommends" == *pkexec* ]] || fail "pkexec is not recommended"
apt-get -s -qq install "$deb" >/dev/null 2>&1 || fail "apt cannot resolve the package's dependencies"

# Installed into a throwaway root and removed again.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg=(dpkg --root="$root" --log="$work/dpkg.log" --force-depends --force-script-chrootless)
"${dpkg[@]}" --install "$deb" >/dev/null 2>"$work/dpkg.err"  # its dependencies are the host's
for f in usr/bin/zorvik usr/share/applications/zorvik.desktop \
  usr/share/icons/hicolor/scalable/apps/zorvik.svg usr/share/icons/hicolor/256x256/apps/zorvik.png \
  usr/share/man/man1/zorvik.1.gz usr/share/doc/zorvik/copyright usr/share/doc/zorvik/changelog.gz; do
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
