#!/usr/bin/env bash
# What one new title costs GNOME Shell with Zorvik's extension, by the shell's own CPU clock:
#   bench/shell_title_cost.sh BUILD_DIR [TITLES] [ROUNDS]
# A real shell on Xvfb (X11) with the build's extension and Zorvik running. Inside the shell
# (its Eval, opened on the test's private bus by the test-only unsafe-mode extension) a timer
# fires TITLES (250) times, 40 ms apart, and each time does one of:
#   idle    nothing (the timer's own cost)
#   redraw  asks for a new frame of the title's area (what any visible change costs)
#   title   shows a new title (two titles in turn, values of one to three digits)
# The shell's CPU time (user + system, all threads) over each is read from /proc; the figures
# printed are milliseconds per call above idle, the median of ROUNDS (3) rounds. With
# BEFORE=DIR (another build directory, e.g. one of an earlier commit) its extension is measured
# the same way in a session of its own, rounds alternated. The title of Zorvik itself goes on
# changing meanwhile, the same in every mode.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
titles=${2:-250}
rounds=${3:-3}
builds=(after "$build")
[ -n "${BEFORE:-}" ] && builds=(before "$(cd "$BEFORE" && pwd)" "${builds[@]}")

# One session: prints "NAME MODE TICKS" lines, ROUNDS of each mode.
run_session() (
  local name=$1 dir=$2
  source "$here/../tests/e2e/common.sh"
  source "$here/../tests/e2e/gnome-shell.sh"
  e2e_session 1280x800x24
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/sysbus
  e2e_start sysbus dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork \
    --address="$DBUS_SYSTEM_BUS_ADDRESS"
  export XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=dconf LANG=en
  "$here/../scripts/install-gnome-extension.sh" "$dir" >/dev/null
  local helper=zorvik-e2e-unsafe@example.zorvik
  gnome_unsafe_helper "$helper"
  gsettings set org.gnome.shell enabled-extensions "['zorvik@example.zorvik', '$helper']"
  gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
  e2e_start host gnome-shell --x11 --replace --sm-disable
  unsafe() { [ "$(shell_eval 'global.context.unsafe_mode')" = true ]; }
  e2e_wait 90 unsafe || e2e_fail "the shell did not come up"
  sleep 5
  xdotool key Escape
  xdotool mousemove 640 400
  e2e_start zorvik "${ZORVIK:-$dir/src/zorvik}"
  shown() { [ "$(shell_eval 'Main.panel.statusArea.zorvik?.visible === true')" = true ]; }
  e2e_wait 30 shown || e2e_fail "no title in the top bar"
  sleep 10
  local prelude='const {GLib} = imports.gi; const b = Main.panel.statusArea.zorvik;
    const t = v => [["CPU ", "secondary"], [v[0], "primary"], ["   ", "primary"],
      ["GPU ", "secondary"], [v[1], "orange"], ["   ", "primary"], ["ОЗУ ", "secondary"],
      [v[2], "red"], ["   ", "primary"], ["SSD ", "secondary"], [v[3], "primary"]];
    const A = t(["5%", "80%", "95%", "100%"]), B = t(["12%", "7%", "100%", "63%"]);'
  local round mode action before after
  for round in $(seq "$rounds"); do
    for mode in idle redraw title; do
      case $mode in
        idle) action="" ;;
        redraw) action="b.queue_redraw();" ;;
        title) action="b.showTitle(globalThis.zorvikBench % 2 ? A : B);" ;;
      esac
      before=$(awk '{ print $14 + $15 }' "/proc/$E2E_PID_host/stat")
      shell_eval "$prelude globalThis.zorvikBench = 0;
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, 40, () => { $action
          return ++globalThis.zorvikBench < $titles; }); true" >/dev/null ||
        e2e_fail "the shell's Eval failed"
      finished() { [ "$(shell_eval "globalThis.zorvikBench >= $titles")" = true ]; }
      e2e_wait $((titles / 10 + 30)) finished || e2e_fail "the timer did not finish"
      after=$(awk '{ print $14 + $15 }' "/proc/$E2E_PID_host/stat")
      echo "$name $mode $((after - before))"
    done
  done
)

echo "GNOME Shell $(gnome-shell --version 2>/dev/null | grep -o '[0-9.]*$'), $titles calls 40 ms apart, $rounds rounds"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((i = 0; i < ${#builds[@]}; i += 2)); do
  run_session "${builds[i]}" "${builds[i + 1]}" | tee -a "$results"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
hz=$(getconf CLK_TCK)
echo "build: ms of the shell's CPU per call above idle (median of $rounds): redraw title"
for ((i = 0; i < ${#builds[@]}; i += 2)); do
  awk -v b="${builds[i]}" -v n="$titles" -v hz="$hz" '$1 == b { v[$2, ++c[$2]] = $3 }
    function median(m,   k, j, t, a) {
      for (k = 1; k <= c[m]; k++) a[k] = v[m, k]
      for (k = 2; k <= c[m]; k++) for (j = k; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return c[m] % 2 ? a[(c[m] + 1) / 2] : (a[c[m] / 2] + a[c[m] / 2 + 1]) / 2
    }
    END {
      idle = median("idle")
      printf "%s %.2f %.2f\n", b, (median("redraw") - idle) * 1000 / hz / n,
        (median("title") - idle) * 1000 / hz / n
    }' "$results"
done
