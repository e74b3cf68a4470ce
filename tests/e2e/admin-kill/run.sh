#!/usr/bin/env bash
# The administrator kill for real, on the Debian package installed into a root of the test's
# own (a private mount and pid namespace over the machine's files, which stay untouched): the
# real polkitd on a private system bus, the setuid pkexec and polkit's text agent pkttyagent
# answering for an administrator (a user in the group sudo). A process of another user is
# killed through Zorvik's kill path after the right password; after a wrong one nothing is
# killed and the panel's message is «Не удалось завершить «NAME»»; the agent shows our polkit
# action's message naming the process; pkexec's statuses 126 and 127 are what Zorvik reads.
# Runs as root (for the namespace), through sudo when started by another user.
# Usage: tests/e2e/admin-kill/run.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || fail "needs root (its own mount and pid namespace), and there is no sudo"
  exec sudo -- "$0" "$build"
fi
for tool in unshare dpkg useradd chpasswd setpriv dbus-daemon dbus-send cpack \
  /usr/lib/polkit-1/polkitd /usr/bin/pkexec /usr/bin/pkttyagent /usr/bin/python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh e2e-admin-kill)"
done
[ -u /usr/bin/pkexec ] || fail "/usr/bin/pkexec is not setuid"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --build "$build" --target zorvik zorvik-kill-helper zorvik_package_docs zorvik-e2e-forcekill >/dev/null
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null)
deb="$(echo "$work"/out/zorvik_*.deb)"
[ -f "$deb" ] || fail "no package built"
echo "-- built $(basename "$deb")"
unshare --mount --pid --fork --mount-proc --propagation private -- \
  bash "$here/inside.sh" "$work" "$deb" "$build/tests/zorvik-e2e-forcekill"
echo "admin-kill: all checks passed"
