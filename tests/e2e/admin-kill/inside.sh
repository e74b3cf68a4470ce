#!/usr/bin/env bash
# The part of admin-kill/run.sh that runs in the test's own root: a private mount and pid
# namespace, where /etc, /usr and /var are writable layers over the machine's (left untouched)
# and /run is empty. Everything started here ends with this script (it is the namespace's
# first process). Usage: inside.sh WORK_DIR PACKAGE FORCEKILL_PROGRAM
set -euo pipefail
work=$1 deb=$2 forcekill=$3
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }

for d in etc usr var; do
  mkdir -p "$work/layers/$d" "$work/layers/$d.work"
  mount -t overlay overlay -o "lowerdir=/$d,upperdir=$work/layers/$d,workdir=$work/layers/$d.work" "/$d"
done
mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /run/dbus

# The package as a person installs it, and the people of the test: an administrator (in the
# group sudo, polkit's administrators here) with a known password, the user who runs Zorvik and
# the owner of the process to kill.
dpkg --install "$deb" >"$work/dpkg-install.log" 2>&1 || { cat "$work/dpkg-install.log"; fail "dpkg --install"; }
note "installed $(dpkg-query -W -f '${Package} ${Version}' zorvik)"
useradd --groups sudo zk-admin
echo 'zk-admin:Zorvik-Admin-1' | chpasswd
useradd zk-user
useradd zk-other
# Beside the package's own /usr/bin/zorvik, so it finds the helper as zorvik does.
install -m 755 "$forcekill" /usr/bin/zorvik-e2e-forcekill
cp /usr/bin/sleep /usr/local/bin/zk-victim

dbus-daemon --system --fork --nopidfile
for _ in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.1; done
/usr/lib/polkit-1/polkitd --no-debug >"$work/polkitd.log" 2>&1 &
owner() {
  dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.PolicyKit1 2>/dev/null | grep -q true
}
for _ in $(seq 100); do owner && break; sleep 0.1; done
owner || { cat "$work/polkitd.log"; fail "polkitd did not come up on the private system bus"; }
note "private system bus and polkitd up"

setpriv --reuid=zk-other --regid=zk-other --init-groups /usr/local/bin/zk-victim 600 &
victim=$!
start=$(awk '{ sub(/.*\) /, ""); print $20 }' "/proc/$victim/stat")
# Alive: there and not a zombie (this shell reaps it only in its own time).
alive() { [ "$(awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$victim/stat" 2>/dev/null)" = S ]; }
authenticate() { /usr/bin/python3 "$here/authenticate.py" "$@"; }
helper=/usr/libexec/zorvik-kill-helper

# pkexec's exit statuses as Zorvik reads them: 127 (not authorised) for a wrong password and
# for a text agent ended with Control+C; 126 only when the agent answers "cancelled", as a
# desktop's dialog does on Cancel. The process lives on.
install -D -m 644 "$here/dismiss.py" /usr/local/lib/zorvik-e2e/dismiss.py
dismissing() {
  setpriv --reuid=zk-user --regid=zk-user --init-groups env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
    /usr/bin/python3 /usr/local/lib/zorvik-e2e/dismiss.py "$@"
}
direct=(sh -c "echo ready; read _; $(command -v pkexec) --disable-internal-agent $helper $victim $start zk-victim; echo \"pkexec: \$?\"")
authenticate zk-user wrong-password -- "${direct[@]}" >"$work/direct-wrong.txt"
authenticate zk-user '' -- "${direct[@]}" >"$work/direct-interrupted.txt"
(cd / && dismissing "${direct[@]}") >"$work/direct-dismissed.txt"
sed 's/^/   /' "$work/direct-wrong.txt" "$work/direct-interrupted.txt" "$work/direct-dismissed.txt"
grep -qx 'command: pkexec: 127' "$work/direct-wrong.txt" || fail "pkexec after a wrong password did not exit 127"
grep -qx 'command: pkexec: 127' "$work/direct-interrupted.txt" || fail "pkexec after an interrupted agent did not exit 127"
grep -qx 'command: pkexec: 126' "$work/direct-dismissed.txt" || fail "pkexec after a cancelled dialog did not exit 126"
alive || fail "the process ended without the password"
note "pkexec: 127 after a wrong password or an interrupted agent, 126 after Cancel"

# Zorvik's kill with a wrong password: refused, so it asks for administrator rights; the agent
# shows our action's message with the process; nothing is killed and the panel says so.
kill_as_user() { authenticate zk-user "$1" -- /usr/bin/zorvik-e2e-forcekill "$victim"; }
kill_as_user wrong-password >"$work/wrong.txt"
sed 's/^/   /' "$work/wrong.txt"
expected_line="agent: Authentication is required to force-quit a process: $helper $victim $start zk-victim (PID, start time, name)"
grep -qxF "$expected_line" "$work/wrong.txt" || fail "the agent did not show our action's message naming the process"
grep -qxF "command: helper: $helper" "$work/wrong.txt" || fail "zorvik's helper is not $helper"
grep -qxF "command: message: Не удалось завершить «zk-victim»" "$work/wrong.txt" ||
  fail "a wrong password did not end in «Не удалось завершить «zk-victim»»"
grep -qxF "command: row: stays" "$work/wrong.txt" || fail "the row went after a wrong password"
alive || fail "a wrong password killed the process"
note "wrong password: «Не удалось завершить «zk-victim»», the process lives"

# Cancel in the dialog: «Завершение отменено», the process lives.
(cd / && dismissing /usr/bin/zorvik-e2e-forcekill "$victim") >"$work/dismissed.txt"
sed 's/^/   /' "$work/dismissed.txt"
grep -qxF "command: message: Завершение отменено" "$work/dismissed.txt" ||
  fail "a cancelled dialog did not end in «Завершение отменено»"
alive || fail "a cancelled dialog killed the process"
note "cancelled: «Завершение отменено», the process lives"

# The right password: the helper kills the other user's process.
kill_as_user Zorvik-Admin-1 >"$work/right.txt"
sed 's/^/   /' "$work/right.txt"
grep -qxF "$expected_line" "$work/right.txt" || fail "the agent did not show our action's message naming the process"
grep -q '^agent: ==== AUTHENTICATION COMPLETE ====' "$work/right.txt" || fail "the right password was not accepted"
for _ in $(seq 50); do alive || break; sleep 0.1; done
alive && fail "the right password did not kill the process"
grep -qxF "command: message: «zk-victim» завершён" "$work/right.txt" || fail "the panel did not say «zk-victim» завершён"
note "right password: the process of zk-other is killed"
