#!/usr/bin/env bash
# Another machine's process groups through Prometheus: Debian's prometheus, node exporter and
# process exporter (grouping by `{{.Comm}}`) on loopback ports of this test's own, scraped every
# second, and Zorvik's panel for the node exporter's instance read over AT-SPI:
# - a group of the test's own that burns a processor leads the list sorted by CPU, one that holds
#   memory (two processes) leads it sorted by Память, one that writes to disk leads it sorted by
#   Диск; every row is a group of the other machine with no button; the keyboard moves along
#   them and Delete asks nothing;
# - the process exporter's instance is another port of the same host: found by the host alone;
# - open, the groups are asked for every two seconds in the figures' own requests (the server's
#   query log); closed, not at all;
# - with the process exporter stopped, the line in the list's place says what to install.
# E2E_SCREENSHOTS=DIR keeps the panel with its groups (prometheus-groups.png) and with the line
# (prometheus-groups-missing.png).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ZORVIK="$(cd "${1:?build directory}" && pwd)/src/zorvik"
source "$here/../common.sh"
source "$here/../panels.sh"
for tool in prometheus prometheus-node-exporter prometheus-process-exporter curl xdotool xwininfo \
  import convert gdbus xfwm4; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is not installed (scripts/deps.sh e2e-prometheus)"
done
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || e2e_fail "at-spi2-core is missing (scripts/deps.sh e2e-prometheus)"
/usr/bin/python3 -c 'import pyatspi' || e2e_fail "python3-pyatspi is missing (scripts/deps.sh e2e-prometheus)"
groups() { /usr/bin/python3 "$here/groups.py" "$@"; }

e2e_session 1280x800x24
work=$E2E_DIR

read -r NODE PROCESSES SERVER < <(e2e_free_ports 3)
INSTANCE=127.0.0.1:$NODE
URL=http://127.0.0.1:$SERVER
cat >"$work/prom.yml" <<YML
global: {scrape_interval: 1s, query_log_file: '$work/queries.log'}
scrape_configs:
  - {job_name: node, static_configs: [{targets: ['$INSTANCE']}]}
  - {job_name: process, static_configs: [{targets: ['127.0.0.1:$PROCESSES']}]}
YML
cat >"$work/groups.yml" <<'YML'
process_names:
  - name: "{{.Comm}}"
    cmdline: ['.+']
YML
e2e_node_exporter node "$INSTANCE"
e2e_start processes prometheus-process-exporter -config.path "$work/groups.yml" \
  -web.listen-address "127.0.0.1:$PROCESSES" -threads=false -gather-smaps=false
e2e_start server prometheus --config.file="$work/prom.yml" \
  --storage.tsdb.path="$work/tsdb" --web.listen-address="127.0.0.1:$SERVER"

# The test's own groups, each under a name of its own (a link's name is the process's).
named() { ln -sf /usr/bin/python3 "$work/$1"; echo "$work/$1"; }
e2e_start zburner "$(named zburner)" -c 'while True: pass'
e2e_start zhoga "$(named zhog)" -c 'import time; x = b"z" * 1200000000; time.sleep(600)'
e2e_start zhogb "$work/zhog" -c 'import time; x = b"z" * 1200000000; time.sleep(600)'
e2e_start zwriter "$(named zwriter)" -c '
import os, time
blob = os.path.join(os.environ["HOME"], "blob")
with open(blob, "wb") as f:
    while True:
        f.seek(0)
        f.write(b"w" * (4 << 20))
        f.flush()
        os.fsync(f.fileno())
        time.sleep(0.2)'

# Scraped at least twice: the groups' rates can be taken.
rates_in() {
  curl -sf "$URL/api/v1/query" --data-urlencode \
    'query=irate(namedprocess_namegroup_cpu_seconds_total{groupname="zburner"}[1m])' |
    grep -q '"value"'
}
expect_within 40 "Prometheus has the process exporter's groups" rates_in

e2e_start wm xfwm4 --compositor=off
e2e_start a11ybus "$launcher" --launch-immediately
e2e_wait 10 gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress ||
  e2e_fail "the accessibility bus did not start"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_start zorvik "$ZORVIK" --prometheus "$URL" --instance "$INSTANCE"
zpid=$E2E_PID_zorvik
e2e_wait 15 bash -c "xdotool search --onlyvisible --pid $zpid" || e2e_fail "Zorvik shows no title strip"
# The window manager gives a new window the focus a moment after it maps: a panel opened
# before that would lose it to the strip at once, and close.
sleep 1
panel_window() { e2e_window_of_width "$zpid" 400; }
shot() {  # shot NAME: the panel, when E2E_SCREENSHOTS names a directory
  [ -n "${E2E_SCREENSHOTS:-}" ] || return 0
  local id g
  id=$(panel_window) || e2e_fail "no panel to take a picture of"
  g=($(xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'))
  mkdir -p "$E2E_SCREENSHOTS"
  e2e_shot "$work/full.png"
  convert "$work/full.png" -crop "${g[2]}x${g[3]}+${g[0]}+${g[1]}" +repage "$E2E_SCREENSHOTS/$1.png"
  e2e_note "picture: $E2E_SCREENSHOTS/$1.png"
}

# A click on the title strip opens the panel.
strip=$(xdotool search --onlyvisible --pid "$zpid" | head -1)
eval "$(xdotool getwindowgeometry --shell "$strip")"
open_panel() {
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  expect_within 10 "the panel is open" panel_window
}
open_panel

# What Zorvik asked the server, from the server's own query log: its requests (the figures'
# parts), and of them those that carried the groups' parts too.
requests() { grep -c 'node_cpu_seconds_total' "$work/queries.log" || true; }
with_groups() {
  grep 'node_cpu_seconds_total' "$work/queries.log" | grep -c 'namedprocess_namegroup_num_procs' ||
    true
}
# Open: the groups come with the figures in the same requests, every two seconds.
r0=$(requests) g0=$(with_groups)
sleep 10
r1=$(requests) g1=$(with_groups)
e2e_note "open for 10 s: $((r1 - r0)) requests, $((g1 - g0)) of them with the groups"
[ $((g1 - g0)) -ge 3 ] && [ $((g1 - g0)) -le 6 ] ||
  e2e_fail "open for 10 s, $((g1 - g0)) requests asked for the groups (every 2 s: 4 or 5)"
[ "$(grep -c 'namedprocess_namegroup_num_procs' "$work/queries.log")" = "$g1" ] ||
  e2e_fail "the groups were asked for in a request of their own"

groups leads CPU zburner 20
groups leads Память zhog 20
groups leads Диск zwriter 20
groups leads CPU zburner 20
sleep 1
shot prometheus-groups

# The keyboard reaches the rows as this machine's: the list has the focus, Down moves it to the
# second group, and Delete asks nothing there.
xdotool key Down
focused=$(/usr/bin/python3 "$here/../a11y/tree.py" focused)
e2e_note "after Down: $focused"
[[ $focused == "list item «"*", группа процессов другого компьютера» ["*focused* ]] ||
  e2e_fail "Down did not focus a group's row: $focused"
xdotool key Delete
sleep 0.5
focused=$(/usr/bin/python3 "$here/../a11y/tree.py" focused)
[[ $focused == "list item «"*", группа процессов другого компьютера» ["*focused* ]] ||
  e2e_fail "Delete on a group's row changed it: $focused"

# Closed: the figures go on, the groups are not asked for.
xdotool key Escape
for _ in $(seq 50); do panel_window >/dev/null || break; sleep 0.1; done
! panel_window >/dev/null || e2e_fail "Escape did not close the panel"
sleep 1
r0=$(requests) g0=$(with_groups)
sleep 6
r1=$(requests) g1=$(with_groups)
e2e_note "closed for 6 s: $((r1 - r0)) requests, $((g1 - g0)) of them with the groups"
[ $((r1 - r0)) -ge 4 ] || e2e_fail "closed, the figures were asked for $((r1 - r0)) times in 6 s"
[ "$g1" = "$g0" ] || e2e_fail "closed, the groups were asked for $((g1 - g0)) times"
sleep 1
open_panel

# The process exporter stopped: its series go stale at the next scrape, and the line says what
# is missing and what to install on that machine.
e2e_stop processes
groups missing 20
shot prometheus-groups-missing
echo "prometheus-groups: passed"
