#!/usr/bin/env bash
# Another machine's figures through Prometheus: Debian's prometheus and node exporter on loopback
# ports of this test's own (the exporter reads this machine), Zorvik pointed at them.
# - `--list` prints the instance; `--title` for it agrees with this machine's own title: within a
#   few points for CPU, exactly for ОЗУ and SSD;
# - its status item shows in a plain XEmbed tray (trayer), its title starts with the instance,
#   a click opens its panel, a second start with the same source opens it too;
# - Prometheus stopped: the figures read "—" within the time limit, the application keeps
#   answering; started again: the figures come back by themselves.
# E2E_SCREENSHOTS=DIR keeps the panel as it shows the figures and as it shows the problem.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ZORVIK="$(cd "${1:?build directory}" && pwd)/src/zorvik"
source "$here/../common.sh"
source "$here/../panels.sh"
for tool in prometheus prometheus-node-exporter curl trayer xdotool import gdbus; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is not installed (scripts/deps.sh e2e-prometheus)"
done

PANEL_AREA=$TRAY_AREA
e2e_session 1280x800x24

read -r EXPORTER SERVER < <(e2e_free_ports 2)
INSTANCE=127.0.0.1:$EXPORTER
URL=http://127.0.0.1:$SERVER
cat >"$E2E_DIR/prom.yml" <<YML
global: {scrape_interval: 1s}
scrape_configs: [{job_name: node, static_configs: [{targets: ['$INSTANCE']}]}]
YML
e2e_node_exporter exporter "$INSTANCE"
server_start() {
  e2e_start server prometheus --config.file="$E2E_DIR/prom.yml" \
    --storage.tsdb.path="$E2E_DIR/tsdb" --web.listen-address="127.0.0.1:$SERVER"
}
# Scraped at least twice: a processor rate can be taken.
rates_in() {
  curl -sf "$URL/api/v1/query" --data-urlencode \
    "query=irate(node_cpu_seconds_total{instance=\"$INSTANCE\"}[1m])" | grep -q '"value"'
}
server_start
expect_within 30 "Prometheus scraped the exporter twice" rates_in

# --list names the instance.
"$ZORVIK" --prometheus "$URL" --list >"$E2E_DIR/list.txt" || e2e_fail "--list failed"
grep -qx "$INSTANCE" "$E2E_DIR/list.txt" || e2e_fail "--list printed: $(cat "$E2E_DIR/list.txt")"
e2e_note "--list: $(tr '\n' ' ' <"$E2E_DIR/list.txt")"

# The title for the instance against this machine's own: figure LABEL of a plain title.
figure() { sed -n "s/.*$1 \\([0-9—]*\\)%\\?.*/\\1/p" <<<"$2"; }
agree() {
  local remote local_ c_r c_l
  remote=$("$ZORVIK" --title --prometheus "$URL" --instance "$INSTANCE")
  local_=$("$ZORVIK" --title)
  e2e_note "remote: $remote | local: $local_"
  [[ $remote == "127.0.0.1  CPU "* ]] || { echo "no instance before the figures"; return 1; }
  [ "$(figure ОЗУ "$remote")" = "$(figure ОЗУ "$local_")" ] || return 1
  [ "$(figure SSD "$remote")" = "$(figure SSD "$local_")" ] || return 1
  c_r=$(figure CPU "$remote") c_l=$(figure CPU "$local_")
  [ -n "$c_r" ] && [ -n "$c_l" ] && [ "$c_r" != — ] || return 1
  # One second of this machine against the last scrape interval: a busy machine moves.
  [ $((c_r > c_l ? c_r - c_l : c_l - c_r)) -le 10 ]
}
# Memory moves between the two readings on a busy machine: a few attempts.
ok=0
for _ in 1 2 3 4 5; do agree && { ok=1; break; }; done
[ $ok = 1 ] || e2e_fail "the instance's title does not agree with this machine's"

# The item for the source in a tray.
e2e_start wm xfwm4 --compositor=off
tray_start
e2e_wait 10 bash -c "xdotool search --onlyvisible --class '^trayer$' | grep -q ." ||
  e2e_fail "trayer did not come up"
sleep 0.5
e2e_start zorvik "$ZORVIK" --prometheus "$URL" --instance "$INSTANCE"
expect_within 12 "tray icon drawn" item_shown
bus_name() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.ListNames | grep -o "example\.zorvik\.Zorvik\.m[0-9a-f]*"
}
expect_within 5 "the source's own bus name" bus_name
NAME=$(bus_name)
# The application's title, as its item shows it (plain text of the runs).
app_title() {
  timeout 2 gdbus call --session --dest "$NAME" --object-path /example/zorvik/Zorvik \
    --method example.zorvik.Zorvik1.GetTitle | grep -o "'[^']*'" | tr -d "'" |
    grep -v '^\(secondary\|primary\|orange\|red\)$' | tr -d '\n'
}
has_figures() { [[ $(app_title) =~ ^127\.0\.0\.1\ \ CPU\ [0-9]+% ]]; }
dashes() { [[ $(app_title) == "127.0.0.1  CPU —   GPU —   ОЗУ —   SSD —" ]]; }
expect_within 5 "the item's title names the instance" has_figures
e2e_note "item title: $(app_title)"
box=$(item_box)
check_click_opens_panel_at "$box"

# A second start with the same source opens the running one's panel and ends.
timeout 10 "$ZORVIK" --prometheus "$URL" --instance "$INSTANCE" ||
  e2e_fail "the second start did not end well"
e2e_wait 3 popover_window || e2e_fail "the second start opened no panel"
[ -n "${E2E_SCREENSHOTS:-}" ] && e2e_shot "$E2E_SCREENSHOTS/prometheus-panel.png"
zorvik_running || e2e_fail "the running Zorvik went away"

# A server that hangs: within the time limit (3 s) and the next reading, dashes; the application
# keeps answering on its bus meanwhile (a blocked interface would not, for 3 s at a time).
expect_dashes() {
  local start
  start=$(date +%s%N)
  while ! dashes; do
    [ "$(e2e_elapsed_since "$start")" -lt 7000 ] || e2e_fail "no dashes 7 s after the server $1"
    sleep 0.2
  done
  e2e_note "dashes after $(e2e_elapsed_since "$start") ms (server $1)"
}
kill -STOP "$E2E_PID_server"
expect_dashes "hung"
slowest=0
for _ in $(seq 10); do
  t=$(date +%s%N)
  app_title >/dev/null || e2e_fail "the application did not answer while the server hangs"
  elapsed=$(e2e_elapsed_since "$t")
  [ "$elapsed" -gt "$slowest" ] && slowest=$elapsed
  sleep 0.4
done
e2e_note "slowest answer while the server hangs: $slowest ms"
[ "$slowest" -lt 2000 ] || e2e_fail "the application took $slowest ms to answer"
[ -n "${E2E_SCREENSHOTS:-}" ] && e2e_shot "$E2E_SCREENSHOTS/prometheus-hung.png"
kill -CONT "$E2E_PID_server"
expect_within 45 "figures back after the server woke" has_figures

# The server stopped: refused at once, dashes and the line.
e2e_stop server
expect_dashes "stopped"
[ -n "${E2E_SCREENSHOTS:-}" ] && { sleep 1; e2e_shot "$E2E_SCREENSHOTS/prometheus-away.png"; }
xdotool key Escape

# Back: the figures return by themselves (the pause between attempts is at most 30 s).
server_start
expect_within 45 "figures back after the server returned" has_figures
e2e_note "item title: $(app_title)"
# ---- Figures that are no longer current ---------------------------------------------------
# A second exporter, scraped every 2 s by a server of its own, and a Zorvik for it whose panel
# is read over AT-SPI, as a screen reader reads it:
# - it asks once per scrape interval (the server's own count of its queries);
# - the exporter stopped for three scrape intervals: "—" in the item's title and in --title's
#   output, and the panel's line «Данные устарели…»;
# - the server restarted without the exporter among its targets: its last samples stay within
#   the server's lookback as if live, never changing; once older than two intervals they read
#   "—" with «Данные устарели».
STALE_LAUNCHER=/usr/libexec/at-spi-bus-launcher
[ -x "$STALE_LAUNCHER" ] || e2e_fail "at-spi2-core is not installed (scripts/deps.sh e2e-prometheus)"
/usr/bin/python3 -c 'import pyatspi' || e2e_fail "python3-pyatspi is not installed"
gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress >/dev/null 2>&1 ||
  e2e_start stale_a11ybus "$STALE_LAUNCHER" --launch-immediately
e2e_wait 10 gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress ||
  e2e_fail "the accessibility bus did not start"
read -r STALE_EXPORTER STALE_SERVER < <(e2e_free_ports 2)
STALE_INSTANCE=127.0.0.1:$STALE_EXPORTER
STALE_URL=http://127.0.0.1:$STALE_SERVER
stale_server_start() {  # CONFIG
  e2e_start stale_server prometheus --config.file="$1" --storage.tsdb.path="$E2E_DIR/stale-tsdb" \
    --web.listen-address="127.0.0.1:$STALE_SERVER"
}
cat >"$E2E_DIR/stale.yml" <<YML
global: {scrape_interval: 2s}
scrape_configs: [{job_name: node, static_configs: [{targets: ['$STALE_INSTANCE']}]}]
YML
cat >"$E2E_DIR/stale-none.yml" <<YML
global: {scrape_interval: 2s}
scrape_configs: []
YML
stale_exporter_start() {
  e2e_node_exporter stale_exporter "$STALE_INSTANCE"
}
stale_exporter_start
stale_server_start "$E2E_DIR/stale.yml"
stale_rates() {
  curl -sf "$STALE_URL/api/v1/query" --data-urlencode \
    "query=irate(node_cpu_seconds_total{instance=\"$STALE_INSTANCE\"}[1m])" | grep -q '"value"'
}
expect_within 30 "the second server scraped its exporter twice" stale_rates
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 e2e_start stale_zorvik "$ZORVIK" --prometheus "$STALE_URL" \
  --instance "$STALE_INSTANCE"
stale_name() { bus_name | grep -vx "$NAME" | head -n1; }
expect_within 10 "the second source's own bus name" stale_name
STALE_NAME=$(stale_name)
stale_title() { NAME=$STALE_NAME app_title; }
stale_dashes() { [[ $(stale_title) == "127.0.0.1  CPU —   GPU —   ОЗУ —   SSD —" ]]; }
stale_figures() { [[ $(stale_title) =~ ^127\.0\.0\.1\ \ CPU\ [0-9]+% ]]; }
expect_within 10 "the second source's figures" stale_figures
# Asked once per scrape interval, not every second: the queries the server counts itself (its
# own /metrics, which is no query) over 12 s once the interval is learnt: about 6, never 12.
stale_queries() {
  curl -sf "$STALE_URL/metrics" |
    sed -n 's/^prometheus_http_requests_total{code="200",handler="\/api\/v1\/query"} //p'
}
sleep 5
STALE_Q0=$(stale_queries)
sleep 12
STALE_Q1=$(stale_queries)
e2e_note "queries in 12 s at a scrape interval of 2 s: $((STALE_Q1 - STALE_Q0))"
[ $((STALE_Q1 - STALE_Q0)) -ge 4 ] && [ $((STALE_Q1 - STALE_Q0)) -le 8 ] ||
  e2e_fail "$((STALE_Q1 - STALE_Q0)) queries in 12 s at a scrape interval of 2 s"
# Its panel, opened by a second start with the same source; what it shows, as AT-SPI reads it.
timeout 10 "$ZORVIK" --prometheus "$STALE_URL" --instance "$STALE_INSTANCE" ||
  e2e_fail "the second start for the second source did not end well"
stale_panel() { /usr/bin/python3 "$here/panel_texts.py" "$E2E_PID_stale_zorvik"; }
stale_panel >"$E2E_DIR/stale-panel.txt" || e2e_fail "its panel is not in the accessibility tree"
grep -q '^CPU: [0-9]' "$E2E_DIR/stale-panel.txt" ||
  e2e_fail "its panel shows no CPU figure: $(tr '\n' '|' <"$E2E_DIR/stale-panel.txt")"
! grep -q 'устарели' "$E2E_DIR/stale-panel.txt" || e2e_fail "current figures read as stale"
# (Read whole first: grep -q would leave the reader writing to a closed pipe.)
stale_line() { stale_panel >"$E2E_DIR/stale-now.txt" && grep -q "^$1" "$E2E_DIR/stale-now.txt"; }
stale_command_dashes() {
  [[ $("$ZORVIK" --title --prometheus "$STALE_URL" --instance "$STALE_INSTANCE") == \
    "127.0.0.1  CPU —   GPU —   ОЗУ —   SSD —" ]]
}

# The exporter stopped: three scrape intervals on, dashes and the line.
e2e_stop stale_exporter
sleep 6
expect_within 5 "stopped exporter: the title's dashes" stale_dashes
e2e_wait 5 stale_line "Данные устарели: " ||
  e2e_fail "stopped exporter: the panel shows $(stale_panel | tr '\n' '|')"
e2e_note "panel's line: $(grep 'устарели' "$E2E_DIR/stale-now.txt")"
stale_command_dashes || e2e_fail "--title for the stopped exporter does not read dashes"
[ -n "${E2E_SCREENSHOTS:-}" ] && e2e_shot "$E2E_SCREENSHOTS/prometheus-stale-exporter.png"

# Back, then the server restarted without it among its targets.
stale_exporter_start
expect_within 45 "figures back after the exporter returned" stale_figures
stale_no_line() { stale_panel >"$E2E_DIR/stale-now.txt" && ! grep -q устарели "$E2E_DIR/stale-now.txt"; }
expect_within 10 "current again: the line gone" stale_no_line
e2e_stop stale_server
stale_server_start "$E2E_DIR/stale-none.yml"
# The server's last samples, as old as they are, still answer a query of their own.
stale_kept() {
  curl -sf "$STALE_URL/api/v1/query" --data-urlencode \
    "query=up{instance=\"$STALE_INSTANCE\"}" | grep -q '"value"'
}
expect_within 30 "the restarted server answers with the last samples" stale_kept
expect_within 45 "no longer scraped: the title's dashes" stale_dashes
e2e_wait 5 stale_line "Данные устарели$" ||
  e2e_fail "no longer scraped: the panel shows $(stale_panel | tr '\n' '|')"
stale_kept || e2e_fail "the server's lookback ended before the check"
# A --title of its own has no interval learnt: it takes one no shorter than the true one from
# the scrapes the server holds of the last minute, so it may read dashes a little later.
expect_within 45 "no longer scraped: --title's dashes" stale_command_dashes
[ -n "${E2E_SCREENSHOTS:-}" ] && e2e_shot "$E2E_SCREENSHOTS/prometheus-stale-lookback.png"
e2e_stop stale_zorvik
# ---- end of the figures that are no longer current -----------------------------------------
echo "prometheus: passed"
