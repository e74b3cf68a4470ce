#!/usr/bin/env bash
# What Zorvik costs the panel that hosts it: a real host on Xvfb with a private session bus runs
# SECONDS with Zorvik running, then SECONDS with Zorvik paused (SIGSTOP). Prints the host's CPU
# seconds in both, Zorvik's own CPU seconds, the item's signals and the new bus connections.
#   bench/host_cost.sh BUILD_DIR [xfce|plasma|gnome|gnome-appindicator] [SECONDS]
# (ZORVIK=path overrides the program; gnome uses the build's shell extension, gnome-appindicator
# Debian's AppIndicator extension instead; POINTER=panel rests the pointer on the host's panel,
# beside the item, instead of in the middle of the screen.) The host is the panel's process:
# xfce4-panel with its tray plugin, plasmashell, or gnome-shell (panel and compositor in one).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
host=${2:-xfce}
seconds=${3:-60}
ZORVIK=${ZORVIK:-$build/src/zorvik}
source "$here/../tests/e2e/common.sh"

# CPU clock ticks (user + system) of every process in a process group.
group_ticks() {
  local total=0 stat rest
  for stat in /proc/[0-9]*/stat; do
    rest=$(cat "$stat" 2>/dev/null) || continue
    rest=${rest##*) }
    # After the command: state ppid pgrp session tty tpgid flags minflt cminflt majflt
    # cmajflt utime stime
    read -r _ _ pgrp _ _ _ _ _ _ _ _ utime stime _ <<<"$rest"
    [ "$pgrp" = "$1" ] && total=$((total + utime + stime))
  done
  echo "$total"
}

seconds_of() { awk -v t="$1" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }'; }

e2e_session 1280x800x24
case $host in
  xfce)
    mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    cp "$here/../tests/e2e/xfce/xfce4-panel.xml" "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/"
    export XDG_CURRENT_DESKTOP=XFCE
    e2e_start wm xfwm4 --compositor=off
    e2e_start host xfce4-panel
    ;;
  plasma)
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
    export QT_XCB_GL_INTEGRATION=none QT_QUICK_BACKEND=software
    e2e_start wm kwin_x11
    e2e_start kded kded5
    e2e_start host plasmashell --no-respawn
    ;;
  gnome | gnome-appindicator)
    # The shell's login-manager code wants a system bus: a private one.
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/sysbus
    e2e_start sysbus dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork \
      --address="$DBUS_SYSTEM_BUS_ADDRESS"
    export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=dconf
    if [ "$host" = gnome ]; then
      "$here/../scripts/install-gnome-extension.sh" "$build" >/dev/null
      gsettings set org.gnome.shell enabled-extensions "['zorvik@example.zorvik']"
    else
      gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
    fi
    gsettings set org.gnome.shell disable-user-extensions false
    gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
    e2e_start host gnome-shell --x11 --replace --sm-disable
    ;;
  *) e2e_fail "unknown host $host (xfce, plasma, gnome, gnome-appindicator)" ;;
esac
if [ "$host" = gnome ]; then
  e2e_wait 60 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion
else
  e2e_wait 60 bash -c "gdbus call --session --dest org.kde.StatusNotifierWatcher \
    --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered | grep -q true"
fi || e2e_fail "the host did not come up"
sleep 5 # the host's own start-up (GNOME leaves its overview only on a key)
[ "${host%%-*}" = gnome ] && xdotool key Escape
e2e_start zorvik "$ZORVIK"
sleep 5 # start-up done on both sides

measure() {
  local label=$1 host0 z0 host1 z1
  e2e_start monitor dbus-monitor --session "type='signal',interface='org.kde.StatusNotifierItem'" \
    "type='signal',interface='example.zorvik.Zorvik1'" "type='method_call',member='Hello'"
  sleep 0.5
  host0=$(group_ticks "$E2E_PID_host")
  z0=$(group_ticks "$E2E_PID_zorvik")
  sleep "$seconds"
  host1=$(group_ticks "$E2E_PID_host")
  z1=$(group_ticks "$E2E_PID_zorvik")
  e2e_stop monitor
  local log=$E2E_DIR/monitor.log
  printf '%-8s host %s s, zorvik %s s; item signals: NewIcon %s, NewToolTip %s, XAyatanaNewLabel %s, TitleChanged %s; new bus connections %s\n' \
    "$label" "$(seconds_of $((host1 - host0)))" "$(seconds_of $((z1 - z0)))" \
    "$(grep -c 'member=NewIcon' "$log")" "$(grep -c 'member=NewToolTip' "$log")" \
    "$(grep -c 'member=XAyatanaNewLabel' "$log")" "$(grep -c 'member=TitleChanged' "$log")" \
    "$(grep -c 'member=Hello' "$log")"
}

# Plasma's panel is at the bottom of the screen, the others' at the top.
if [ "${POINTER:-}" = panel ]; then
  [ "$host" = plasma ] && xdotool mousemove 400 790 || xdotool mousemove 400 10
else
  xdotool mousemove 640 400
fi
echo "host $host, $seconds s each, $ZORVIK, pointer ${POINTER:-away from the panel}"
measure running
kill -STOP -- "-$E2E_PID_zorvik"
measure paused
kill -CONT -- "-$E2E_PID_zorvik"
