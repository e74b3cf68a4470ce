#!/usr/bin/env bash
# What a desktop's panel spends on Zorvik, side by side with what it spends on the desktop's own
# load monitor (refreshing every second) and on neither:
#   bench/host_cost.sh BUILD_DIR xfce|mate|gnome|gnome-appindicator|plasma|plasma-widget|cinnamon
#     [SECONDS] [ROUNDS]
# Each configuration runs in a fresh session (a real panel on Xvfb with a private session bus),
# SECONDS (60) each, in alternated rounds (ROUNDS, 3): zorvik, own, none, zorvik, own, none...
# Prints each round and then the median per configuration of, in CPU seconds:
#   host    the panel: the host's process and its children (XFCE's plugin wrappers), and what
#           the session bus started for it (MATE's applets, Plasma's ksystemstats, GNOME's
#           calendar server...); not the window manager, the X server or the bus itself
#   zorvik  Zorvik's own processes
#   x+bus   the X server and the session bus daemon
# and the item's signals per minute with the property reads they were answered by (Get/GetAll
# calls on the item, which show what the host reads back).
# The own monitors: XFCE's system load plugin (timeout 1 s), MATE's multiload applet (speed 1 s),
# GNOME Shell's system-monitor extension (CPU and memory refreshed every 1 s; it fails under
# LANG=C.UTF-8, so GNOME runs with LANG=en), Plasma's CPU load widget (added with plasmashell's
# evaluateScript; its sensor rate is the widget's own). GNOME's Zorvik is the build's extension;
# gnome-appindicator shows Zorvik's status item through Debian's AppIndicator extension instead.
# plasma-widget runs Plasma with Zorvik's own widget (installed and put into the panel) in place of its
# status item; its configuration "item" is Zorvik's status item in Plasma's tray, side by side.
# cinnamon runs Cinnamon with Zorvik's applet (installed and in the panel's enabled applets);
# "item" is Zorvik's status item in Cinnamon's status applet (through xapp-sn-watcher, which the
# host's figure includes in every configuration). Debian ships no load monitor applet for
# Cinnamon: it has no "own" configuration.
# BUSY=1 runs bench/busy.py throughout (figures that change every second); BEFORE=PATH adds a
# configuration "before" running that Zorvik binary (an earlier build), side by side;
# CONFIGS="zorvik own" chooses the configurations (XFCE also has "plugin": Zorvik with its own
# panel plugin in the panel, which the build's plugin is mounted into for the measurement;
# as root, in a mount namespace of its own); POINTER=panel rests the pointer on the panel;
# PERF_DATA=PREFIX records the host's process with perf during each measured window
# (PREFIX.CONFIG.ROUND), with PERF_ARGS (-F 500 -g; "-F 4000 --call-graph dwarf" follows calls
# through libraries built without frame pointers, as Debian's Qt 5). FRAMES=1 (Plasma) counts the frames the host's windows drew in the
# window, from Qt Quick's own log, and the pixels they drew: "frames N, P px" after the "|".
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
desktop=${2:?desktop: xfce, mate, gnome or plasma}
seconds=${3:-60}
rounds=${4:-3}
ZORVIK=${ZORVIK:-$build/src/zorvik}
configs=(${CONFIGS:-zorvik own none})
[ -n "${BEFORE:-}" ] && configs=(before "${configs[@]}")
case $desktop in xfce | mate | gnome | gnome-appindicator | plasma | plasma-widget | cinnamon) ;; *)
  echo "unknown desktop $desktop (xfce, mate, gnome, gnome-appindicator, plasma, plasma-widget, cinnamon)" >&2
  exit 2
  ;;
esac
if [ "$desktop" = cinnamon ] && [[ " ${configs[*]} " == *" own "* ]]; then
  echo "cinnamon has no load monitor of its own in Debian: CONFIGS=\"zorvik item none\"" >&2
  exit 2
fi
if [ "$desktop" = xfce ] && [[ " ${configs[*]} " == *" plugin "* ]] && [ -z "${ZORVIK_XFCE_NAMESPACE:-}" ]; then
  [ "$(id -u)" = 0 ] || { echo "the plugin configuration needs root (a mount namespace)" >&2; exit 2; }
  exec env ZORVIK_XFCE_NAMESPACE=1 unshare -m --propagation private -- "$0" "$@"
fi
plugin_work=""
if [ -n "${ZORVIK_XFCE_NAMESPACE:-}" ]; then
  source "$here/../tests/e2e/xfce-plugin/mount.sh"
  plugin_work=$(mktemp -d)
  xfce_plugin_mount "$build" "$plugin_work" || exit 1
fi
results=$(mktemp)
busy_pid=""
trap '[ -n "$busy_pid" ] && kill "$busy_pid" 2>/dev/null; rm -f "$results"; [ -z "$plugin_work" ] || rm -rf "$plugin_work"' EXIT

# One configuration in a session of its own; prints "CONFIG host zorvik xbus signals...".
run_one() (
  local config=$1 round=$2 zorvik=$ZORVIK
  [ "$config" = before ] && zorvik=$BEFORE
  source "$here/../tests/e2e/common.sh"
  e2e_session 1280x800x24
  local with_zorvik=false
  case $config in zorvik | before | plugin | item) with_zorvik=true ;; esac
  case $desktop in
    xfce)
      local xml=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml
      mkdir -p "$(dirname "$xml")"
      cp "$here/../tests/e2e/xfce/xfce4-panel.xml" "$xml"
      if [ "$config" = own ]; then
        sed -i -e 's|<value type="int" value="6"/>|<value type="int" value="7"/>&|' \
          -e 's|<property name="plugins" type="empty">|&<property name="plugin-7" type="string" value="systemload"><property name="timeout" type="uint" value="1000"/></property>|' \
          "$xml"
      elif [ "$config" = plugin ]; then
        sed -i -e 's|<value type="int" value="6"/>|<value type="int" value="8"/>&|' \
          -e 's|<property name="plugins" type="empty">|&<property name="plugin-8" type="string" value="zorvik"/>|' \
          "$xml"
      fi
      export XDG_CURRENT_DESKTOP=XFCE
      e2e_start wm xfwm4 --compositor=off
      e2e_start host xfce4-panel
      ;;
    mate)
      export XDG_CURRENT_DESKTOP=MATE GSETTINGS_BACKEND=dconf
      {
        printf '[general]\ntoplevel-id-list=[%s]\nobject-id-list=[%s]\n' "'top'" \
          "'notification-area'$([ "$config" = own ] && echo ", 'multiload'")"
        printf "[toplevels/top]\norientation='top'\nexpand=true\nsize=24\n"
        printf "[objects/notification-area]\nobject-type='applet'\ntoplevel-id='top'\n"
        printf "applet-iid='NotificationAreaAppletFactory::NotificationArea'\nposition=10\n"
        printf "panel-right-stick=true\nlocked=true\n"
        if [ "$config" = own ]; then
          printf "[objects/multiload]\nobject-type='applet'\ntoplevel-id='top'\n"
          printf "applet-iid='MultiLoadAppletFactory::MultiLoadApplet'\nposition=0\nlocked=true\n"
          printf "[objects/multiload/prefs]\nspeed=uint32 1000\n"
        fi
      } | dconf load /org/mate/panel/
      e2e_start wm xfwm4 --compositor=off
      e2e_start host mate-panel
      ;;
    gnome | gnome-appindicator)
      export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/sysbus
      e2e_start sysbus dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork \
        --address="$DBUS_SYSTEM_BUS_ADDRESS"
      export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=dconf LANG=en
      local extensions="[]"
      if $with_zorvik && [ "$desktop" = gnome-appindicator ]; then
        extensions="['ubuntu-appindicators@ubuntu.com']"
      elif $with_zorvik; then
        "$here/../scripts/install-gnome-extension.sh" "$build" >/dev/null
        extensions="['zorvik@example.zorvik']"
      elif [ "$config" = own ]; then
        extensions="['system-monitor@paradoxxx.zero.gmail.com']"
        local key
        for key in cpu-refresh-time memory-refresh-time; do
          gsettings set org.gnome.shell.extensions.system-monitor "$key" 1000
        done
      fi
      gsettings set org.gnome.shell enabled-extensions "$extensions"
      gsettings set org.gnome.shell disable-user-extensions false
      gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
      e2e_start host gnome-shell --x11 --replace --sm-disable
      ;;
    plasma | plasma-widget)
      if $with_zorvik && [ "$desktop" = plasma-widget ] && [ "$config" != item ]; then
        # Zorvik's own widget, installed as the package installs it and put into the panel.
        cmake --install "$build" --prefix "$E2E_DIR/prefix" >/dev/null
        export XDG_DATA_DIRS="$E2E_DIR/prefix/share:/usr/local/share:/usr/share"
        QML2_IMPORT_PATH=$(find "$E2E_DIR/prefix" -path '*/qt5/qml' -type d | head -n 1)
        export QML2_IMPORT_PATH
      fi
      export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
      export QT_XCB_GL_INTEGRATION=none QT_QUICK_BACKEND=software
      if [ "${FRAMES:-0}" = 1 ]; then
        export QSG_RENDER_TIMING=1
        export QT_LOGGING_RULES="qt.scenegraph.time.renderloop=true;qt.scenegraph.softwarecontext.renderer=true"
      fi
      e2e_start wm kwin_x11
      e2e_start kded kded5
      e2e_start host plasmashell --no-respawn
      ;;
    cinnamon)
      export XDG_CURRENT_DESKTOP=X-Cinnamon GSETTINGS_BACKEND=dconf
      # Its login manager code wants a system bus: a private one.
      export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/sysbus
      e2e_start sysbus dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork \
        --address="$DBUS_SYSTEM_BUS_ADDRESS"
      if [ "$config" != item ] && $with_zorvik; then
        # Zorvik's applet, installed as the package installs it and in the panel.
        cmake --install "$build" --prefix "$E2E_DIR/prefix" >/dev/null
        export XDG_DATA_DIRS="$E2E_DIR/prefix/share:/usr/local/share:/usr/share"
        gsettings set org.cinnamon enabled-applets \
          "$(gsettings get org.cinnamon enabled-applets |
            sed "s/]\$/, 'panel1:right:0:zorvik@example.zorvik:90']/")"
      fi
      e2e_start a11ybus /usr/libexec/at-spi-bus-launcher --launch-immediately
      e2e_start host cinnamon --replace
      ;;
  esac
  case $desktop in
    cinnamon)
      e2e_wait 60 bash -c "gdbus call --session --dest org.Cinnamon --object-path /org/Cinnamon \
        --method org.Cinnamon.Eval 'Main.panelManager.panels.some(p => p && p.actor.mapped)' |
        grep -q \"'true'\""
      ;;
    gnome*)
      e2e_wait 60 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion
      ;;
    *)
      e2e_wait 60 bash -c "gdbus call --session --dest org.kde.StatusNotifierWatcher \
        --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered | grep -q true"
      ;;
  esac || e2e_fail "$desktop did not come up"
  sleep 5 # the host's own start-up (GNOME leaves its overview only on a key)
  [ "${desktop%%-*}" = gnome ] && xdotool key Escape
  if [ "${desktop%%-*}" = plasma ] && [ "$config" = own ]; then
    gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
      --method org.kde.PlasmaShell.evaluateScript \
      "panels()[0].addWidget('org.kde.plasma.systemmonitor.cpu')" >/dev/null
  elif [ "$desktop" = plasma-widget ] && $with_zorvik && [ "$config" != item ]; then
    gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
      --method org.kde.PlasmaShell.evaluateScript \
      "panels()[0].addWidget('example.zorvik.title')" >/dev/null
  fi
  local watcher=""
  if [ "$desktop" = cinnamon ]; then
    # As the session's autostart does: the bridge from status items to Cinnamon's status applet.
    e2e_start watcher "$(sed -n 's/^Exec=//p' /etc/xdg/autostart/xapp-sn-watcher.desktop | head -n 1)"
    watcher=",$E2E_PID_watcher"
    e2e_wait 10 gdbus call --session --dest org.kde.StatusNotifierWatcher \
      --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Peer.Ping ||
      e2e_fail "cinnamon: xapp-sn-watcher did not take the watcher's name"
  fi
  if $with_zorvik; then
    e2e_start zorvik "$zorvik"
  else
    # Something in zorvik's place, so the figures line up.
    e2e_start zorvik sleep infinity
  fi
  # Plasma's and Cinnamon's panels are at the bottom of the screen, the others' at the top.
  if [ "${POINTER:-}" = panel ]; then
    case $desktop in plasma* | cinnamon) xdotool mousemove 400 790 ;; *) xdotool mousemove 400 10 ;; esac
  else
    xdotool mousemove 640 400
  fi
  sleep 15 # start-up done on all sides
  if [ "$config" = own ]; then
    case $desktop in
      xfce) pgrep -f 'wrapper.*systemload' >/dev/null ;;
      mate) pgrep -f mate-multiload-applet >/dev/null ;;
      gnome*) gdbus call --session --dest org.gnome.Shell.Extensions \
        --object-path /org/gnome/Shell/Extensions --method \
        org.gnome.Shell.Extensions.GetExtensionInfo system-monitor@paradoxxx.zero.gmail.com |
        grep -q "'state': <1.0>" ;;
      plasma*) pgrep -x ksystemstats >/dev/null ;;
    esac || e2e_fail "$desktop: its own monitor is not running"
  fi
  if [ "$config" = plugin ]; then
    pgrep -f 'wrapper-2.0 .*libzorvik' >/dev/null || e2e_fail "xfce: the plugin is not running"
  fi

  local bus=${E2E_PIDS[1]} x=${E2E_PIDS[0]} log=$E2E_DIR/monitor.log
  e2e_start monitor dbus-monitor --session \
    "type='signal',interface='org.kde.StatusNotifierItem'" \
    "type='signal',interface='example.zorvik.Zorvik1'" \
    "type='method_call',interface='org.freedesktop.DBus.Properties',path='/StatusNotifierItem'"
  sleep 0.5
  local before after logged
  logged=$(wc -l <"$E2E_DIR/host.log")
  # The host's tree first, then what the bus started (not the bus itself): its children, and
  # what left them for its session (D-Bus activated services reparent to init).
  before=$(python3 "$here/proc_ticks.py" "zorvik=$E2E_PID_zorvik" "host=$E2E_PID_host$watcher,^$bus,@$bus" \
    "xbus=$x,$bus")
  if [ -n "${PERF_DATA:-}" ]; then
    local perf_args
    read -ra perf_args <<<"${PERF_ARGS:--F 500 -g}"
    perf record -e cpu-clock "${perf_args[@]}" -o "$PERF_DATA.$config.$round" -p "$E2E_PID_host" \
      -- sleep "$seconds" >/dev/null 2>&1
  else
    sleep "$seconds"
  fi
  after=$(python3 "$here/proc_ticks.py" "zorvik=$E2E_PID_zorvik" "host=$E2E_PID_host$watcher,^$bus,@$bus" \
    "xbus=$x,$bus")
  e2e_stop monitor
  local frames=""
  if [ "${FRAMES:-0}" = 1 ]; then
    # Each frame's line, and the region it drew: one rectangle "(X,Y WxH)" or a list of them.
    frames=$(tail -n +"$((logged + 1))" "$E2E_DIR/host.log" | awk '
      /renderloop: Frame rendered/ { n++ }
      /softwarecontext.renderer: render QRegion/ {
        r = $0; if (index(r, "[")) r = substr(r, index(r, "[")); else r = substr(r, index(r, "QRegion("))
        while (match(r, /[0-9]+x[0-9]+/)) { split(substr(r, RSTART, RLENGTH), d, "x"); px += d[1] * d[2]; r = substr(r, RSTART + RLENGTH) }
      }
      END { printf "frames %d, %d px", n, px }')
  fi
  kill -0 "$E2E_PID_host" 2>/dev/null || e2e_fail "$desktop: the host ended meanwhile"
  if $with_zorvik; then kill -0 "$E2E_PID_zorvik" 2>/dev/null || e2e_fail "Zorvik ended"; fi
  local hz
  hz=$(getconf CLK_TCK)
  count() { grep -c "$1" "$log" || true; }
  paste <(echo "$before") <(echo "$after") | awk -v c="$config" -v hz="$hz" \
    -v sig="$(count 'member=NewIcon') $(count 'member=NewToolTip') $(count 'member=NewTitle') \
$(count 'member=XAyatanaNewLabel') $(count 'member=TitleChanged') \
$(count 'member=GetAll') $(count 'member=Get$')" \
    '{ d[$1] = ($4 - $2) / hz } END { printf "%s %.2f %.2f %.2f %s", c, d["host"], d["zorvik"], d["xbus"], sig }'
  # What the host read back: each signal and each property read, in order, run-length coded
  # ("NewIcon GetAll NewToolTip Get:ToolTip×2 ...").
  awk '/^signal .*member=/ || /^method call .*member=GetAll/ { sub(/.*member=/, ""); print; next }
    /^method call .*member=Get$/ { want = 2; next }
    want && /^   string / { if (--want == 0) { gsub(/"/, "", $2); print "Get:" $2 } }' "$log" |
    awk -v frames="$frames" '$0 == last { n++; next } { if (last != "") out = out " " last (n > 1 ? "×" n : ""); last = $0; n = 1 }
      END { if (last != "") out = out " " last (n > 1 ? "×" n : ""); print " |" (frames != "" ? " " frames " |" : "") substr(out, 1, 400) }'
)

if [ "${BUSY:-0}" = 1 ]; then
  python3 "$here/busy.py" &
  busy_pid=$!
fi
echo "desktop $desktop, ${BUSY:+busy, }$seconds s a round, $rounds rounds, $ZORVIK${BEFORE:+ (before: $BEFORE)}"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
fields="host zorvik x+bus | per minute: NewIcon NewToolTip NewTitle XAyatanaNewLabel TitleChanged GetAll Get"
echo "round config $fields"
for round in $(seq "$rounds"); do
  for config in "${configs[@]}"; do
    # A session that failed (a host that did not come up in time) is left out, and said.
    if line=$(run_one "$config" "$round" 2>&1 | tail -n 1) && [ "${line%% *}" = "$config" ]; then
      echo "$line" >>"$results"
      echo "$round $line"
    else
      echo "$round $config left out: $line"
    fi
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "median config $fields (signals per minute), host ratio to own"
own=$(awk '$1 == "own"' "$results" | sort -k2 -n | awk '{ a[NR] = $2 } END { print (NR ? a[int((NR + 1) / 2)] : "") }')
for config in "${configs[@]}"; do
  awk -v c="$config" -v s="$seconds" -v own="$own" '$1 == c { n++; for (i = 2; i <= 11; i++) v[i, n] = $i }
    END {
      printf "%s", c
      for (i = 2; i <= 11; i++) {
        # The median of column i (insertion sort; a handful of rounds).
        for (j = 1; j <= n; j++) a[j] = v[i, j]
        for (j = 2; j <= n; j++) for (k = j; k > 1 && a[k - 1] > a[k]; k--) { t = a[k]; a[k] = a[k - 1]; a[k - 1] = t }
        m = n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        if (i == 2) med2 = m
        if (i <= 4) printf " %.2f", m; else printf " %.1f", m * 60 / s
        if (i == 4) printf " |"
      }
      if (own > 0) printf "  %.2fx", med2 / own
      printf "\n"
    }' "$results"
done
