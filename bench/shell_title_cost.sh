#!/usr/bin/env bash
# What one new title costs the desktop's shell with Zorvik's widget, by the shell's own CPU clock:
#   bench/shell_title_cost.sh BUILD_DIR [TITLES] [ROUNDS]
# A real shell on Xvfb (X11) with the build's widget and Zorvik running: GNOME Shell with the
# extension, or with DESKTOP=cinnamon Cinnamon with the applet in its panel. Inside the shell
# (its Eval: GNOME's opened on the test's private bus by the test-only unsafe-mode extension,
# Cinnamon's always there) a timer fires TITLES (250) times, 40 ms apart, and each time does
# one of:
#   idle    nothing (the timer's own cost)
#   redraw  asks for a new frame of the title's area (what any visible change costs)
#   title   shows a new title (two titles in turn, values of one to three digits)
#   offer   (Cinnamon) the same titles as they come from the bus: the signal's value checked,
#           paced and shown, with the name screen readers read
#   label   (Cinnamon) the same titles' text in a label of Cinnamon's own beside the applet
#           (what the panel's own text costs: its clock, its applets' labels)
# The shell's CPU time (user + system, all threads) over each is read from /proc; the figures
# printed are milliseconds per call above idle, the median of ROUNDS (3) rounds; for Cinnamon
# also the frames the stage painted per call, and how many of them painted the panel's far
# (left) end too, i.e. were not clipped to the changed actor. With BEFORE=DIR (another build
# directory, e.g. one of an earlier commit) its widget is measured the same way in a session of
# its own, rounds alternated. The title of Zorvik itself goes on changing meanwhile, the same in
# every mode (a title of Zorvik's waiting for its turn is dropped before each offer).
# PERF_DATA=PREFIX records the shell with perf during each mode but idle
# (PREFIX.BUILD.MODE.ROUND).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
titles=${2:-250}
rounds=${3:-3}
builds=(after "$build")
[ -n "${BEFORE:-}" ] && builds=(before "$(cd "$BEFORE" && pwd)" "${builds[@]}")

desktop=${DESKTOP:-gnome}
case $desktop in
  gnome) modes=(idle redraw title) ;;
  cinnamon) modes=(idle redraw title offer label) ;;
  *) echo "DESKTOP: gnome or cinnamon" >&2; exit 2 ;;
esac

# One session: prints "NAME MODE TICKS FRAMES FAR" lines, ROUNDS of each mode.
run_session() (
  local name=$1 dir=$2
  source "$here/../tests/e2e/common.sh"
  source "$here/../tests/e2e/gnome-shell.sh"
  e2e_session 1280x800x24
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/sysbus
  e2e_start sysbus dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork \
    --address="$DBUS_SYSTEM_BUS_ADDRESS"
  local widget prelude
  # The two titles, shown in turn.
  local titles_js='
    const t = v => [["CPU ", "secondary"], [v[0], "primary"], ["   ", "primary"],
      ["GPU ", "secondary"], [v[1], "orange"], ["   ", "primary"], ["ОЗУ ", "secondary"],
      [v[2], "red"], ["   ", "primary"], ["SSD ", "secondary"], [v[3], "primary"]];
    const A = t(["5%", "80%", "95%", "100%"]), B = t(["12%", "7%", "100%", "63%"]);'
  if [ "$desktop" = gnome ]; then
    export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=dconf LANG=en
    "$here/../scripts/install-gnome-extension.sh" "$dir" >/dev/null
    local helper=zorvik-e2e-unsafe@example.zorvik
    gnome_unsafe_helper "$helper"
    gsettings set org.gnome.shell enabled-extensions "['zorvik@example.zorvik', '$helper']"
    gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
    e2e_start host gnome-shell --x11 --replace --sm-disable
    evaljs() { shell_eval "$1"; }
    unsafe() { [ "$(evaljs 'global.context.unsafe_mode')" = true ]; }
    e2e_wait 90 unsafe || e2e_fail "the shell did not come up"
    sleep 5
    xdotool key Escape
    widget='Main.panel.statusArea.zorvik?.visible === true'
    prelude="const {GLib} = imports.gi; const b = Main.panel.statusArea.zorvik; $titles_js"
  else
    export XDG_CURRENT_DESKTOP=X-Cinnamon GSETTINGS_BACKEND=dconf
    # The applet installed as the package installs it, and in the panel.
    cmake --install "$dir" --prefix "$E2E_DIR/prefix" >/dev/null
    export XDG_DATA_DIRS="$E2E_DIR/prefix/share:/usr/local/share:/usr/share"
    gsettings set org.cinnamon enabled-applets "$(gsettings get org.cinnamon enabled-applets |
      sed "s/]\$/, 'panel1:right:0:zorvik@example.zorvik:90']/")"
    e2e_start a11ybus /usr/libexec/at-spi-bus-launcher --launch-immediately
    e2e_start host cinnamon --replace
    evaljs() {
      local reply
      reply=$(gdbus call --session --dest org.Cinnamon --object-path /org/Cinnamon \
        --method org.Cinnamon.Eval "$1" 2>/dev/null) || return 1
      [[ "$reply" == "(true, '"* ]] || return 1
      reply=${reply#"(true, '"}
      reply=${reply%"')"}
      reply=${reply#\"}
      printf '%s\n' "${reply%\"}"
    }
    panel() { [ "$(evaljs 'Main.panelManager.panels.some(p => p && p.actor.mapped)')" = true ]; }
    e2e_wait 60 panel || e2e_fail "Cinnamon did not come up with a panel"
    sleep 5
    local applet="imports.ui.appletManager.getRunningInstancesForUuid('zorvik@example.zorvik')[0]"
    widget="($applet)?.actor.visible === true"
    prelude="const {GLib, St} = imports.gi; const a = $applet, b = a._title; $titles_js
      const V = [A, B].map(r => new GLib.Variant('(a(ss))', [r]));
      const plain = r => r.map(([text]) => text).join('');"
  fi
  xdotool mousemove 640 400
  e2e_start zorvik "${ZORVIK:-$dir/src/zorvik}"
  shown() { [ "$(evaljs "$widget")" = true ]; }
  e2e_wait 30 shown || e2e_fail "no title in the panel"
  sleep 10
  if [ "$desktop" = cinnamon ]; then
    # The frames the stage paints, those that reach the panel's left end, and Cinnamon's own
    # label beside the applet (the same text as the title).
    evaljs "$prelude globalThis.zorvikFrames = 0; globalThis.zorvikFar = 0;
      global.stage.connect('after-paint', () => globalThis.zorvikFrames++);
      const panel = Main.panelManager.panels.find(p => p);
      panel._leftBox.connect('paint', () => globalThis.zorvikFar++);
      globalThis.zorvikLabel = new St.Label({style_class: 'applet-label', text: plain(A)});
      a.actor.get_parent().insert_child_below(globalThis.zorvikLabel, a.actor);
      panel._leftBox.queue_redraw(); true" >/dev/null || e2e_fail "the shell's Eval failed"
    # (The left end's paints are counted: it was asked for a frame just now.)
    far() { [ "$(evaljs 'globalThis.zorvikFar > 0')" = true ]; }
    e2e_wait 5 far || e2e_fail "the panel's left end was painted in no frame"
  fi
  counters() {
    if [ "$desktop" = cinnamon ]; then
      evaljs "globalThis.zorvikFrames + ' ' + globalThis.zorvikFar"
    else
      echo "0 0"
    fi
  }
  local round mode action before after frames far frames_after far_after perf=""
  for round in $(seq "$rounds"); do
    for mode in "${modes[@]}"; do
      case $mode in
        idle) action="" ;;
        redraw) action="b.queue_redraw();" ;;
        title) action="$([ "$desktop" = gnome ] && echo b.showTitle || echo a._showRuns)(globalThis.zorvikBench % 2 ? A : B);" ;;
        offer) action="a._pace.stop(); a._pace._shownAt = -Infinity; a._pace.offer(V[globalThis.zorvikBench % 2]);" ;;
        label) action="globalThis.zorvikLabel.text = plain(globalThis.zorvikBench % 2 ? A : B);" ;;
      esac
      read -r frames far <<<"$(counters)"
      perf=""
      if [ -n "${PERF_DATA:-}" ] && [ "$mode" != idle ]; then
        perf record -e cpu-clock -F 1000 -g -o "$PERF_DATA.$name.$mode.$round" -p "$E2E_PID_host" \
          -- sleep $((titles * 40 / 1000 + 1)) >/dev/null 2>&1 &
        perf=$!
      fi
      before=$(awk '{ print $14 + $15 }' "/proc/$E2E_PID_host/stat")
      evaljs "$prelude globalThis.zorvikBench = 0;
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, 40, () => { $action
          return ++globalThis.zorvikBench < $titles; }); true" >/dev/null ||
        e2e_fail "the shell's Eval failed"
      finished() { [ "$(evaljs "globalThis.zorvikBench >= $titles")" = true ]; }
      e2e_wait $((titles / 10 + 30)) finished || e2e_fail "the timer did not finish"
      after=$(awk '{ print $14 + $15 }' "/proc/$E2E_PID_host/stat")
      read -r frames_after far_after <<<"$(counters)"
      [ -z "$perf" ] || wait "$perf" || true
      echo "$name $mode $((after - before)) $((frames_after - frames)) $((far_after - far))"
    done
  done
)

case $desktop in
  gnome) echo "GNOME Shell $(gnome-shell --version 2>/dev/null | grep -o '[0-9.]*$'), $titles calls 40 ms apart, $rounds rounds" ;;
  cinnamon) echo "Cinnamon $(cinnamon --version 2>/dev/null | grep -o '[0-9.]*$'), $titles calls 40 ms apart, $rounds rounds" ;;
esac
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((i = 0; i < ${#builds[@]}; i += 2)); do
  run_session "${builds[i]}" "${builds[i + 1]}" | tee -a "$results"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
hz=$(getconf CLK_TCK)
echo "build: ms of the shell's CPU per call above idle (median of $rounds):${modes[*]#idle}"
[ "$desktop" = cinnamon ] && echo "  then per call: frames painted, and of them with the panel's left end"
for ((i = 0; i < ${#builds[@]}; i += 2)); do
  awk -v b="${builds[i]}" -v n="$titles" -v hz="$hz" -v modes="${modes[*]}" \
    -v frames="$([ "$desktop" = cinnamon ] && echo 1 || echo 0)" '$1 == b {
      k = ++c[$2]; v[$2, k] = $3; f[$2, k] = $4; l[$2, k] = $5 }
    function median(x, m,   k, j, t, a) {
      for (k = 1; k <= c[m]; k++) a[k] = x[m, k]
      for (k = 2; k <= c[m]; k++) for (j = k; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return c[m] % 2 ? a[(c[m] + 1) / 2] : (a[c[m] / 2] + a[c[m] / 2 + 1]) / 2
    }
    END {
      m = split(modes, mode, " ")
      idle = median(v, "idle")
      printf "%s", b
      for (i = 2; i <= m; i++) printf " %.2f", (median(v, mode[i]) - idle) * 1000 / hz / n
      if (frames) {
        printf " |"
        for (i = 1; i <= m; i++)
          printf " %s %.2f %.2f", mode[i], median(f, mode[i]) / n, median(l, mode[i]) / n
      }
      printf "\n"
    }' "$results"
done
