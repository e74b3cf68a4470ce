#!/usr/bin/env bash
# Soak run: Zorvik with its panel open while processes come and go, its resident memory
# sampled every minute. Not part of the test command (it takes an hour).
#
# Usage: bench/soak.sh BUILD_DIR [MINUTES (60)] [OUTPUT.csv]
# With HEAPTRACK=FILE the application runs under heaptrack, its record written to FILE.zst
# (read it with heaptrack_print: what the live heap holds and where it grew).
# With PANEL=closed the panel is never opened: the same churn, for the idle figure to compare with.
# With SMAPS=FILE the application's /proc/PID/smaps is copied to FILE at the last minute (which
# mappings hold what). Needs Xvfb, dbus-daemon, xdotool, xwininfo. Prints one CSV line per minute:
#   minute,rss_kib,rss_anon_kib,rss_file_kib,rss_shmem_kib,threads,fds,panel_open,processes
# (processes: how many the machine runs, which the list's memory follows) and a summary
# (first, last, peak; growth over the second half and after the first ten minutes) at the end.
set -euo pipefail
build="$(cd "${1:?build directory}" && pwd)"
minutes="${2:-60}"
panel="${PANEL:-open}"
case "$panel" in open | closed) ;; *) echo "PANEL is open or closed" >&2; exit 2 ;; esac
app="$build/src/zorvik"
[ -x "$app" ] || { echo "no $app" >&2; exit 2; }

tmp="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
source "$(dirname "$0")/common.sh"
out="${3:-$tmp/soak.csv}"

start_session

if [ -n "${HEAPTRACK:-}" ]; then
  # heaptrack's own launcher, taken apart so that the application's pid is at hand.
  mkfifo "$tmp/heaptrack.pipe"
  /usr/lib/heaptrack/libexec/heaptrack_interpret <"$tmp/heaptrack.pipe" | zstd -q -c >"$HEAPTRACK.zst" &
  LD_PRELOAD=/usr/lib/heaptrack/libheaptrack_preload.so DUMP_HEAPTRACK_OUTPUT="$tmp/heaptrack.pipe" \
    QT_QPA_PLATFORM=xcb "$app" 2>"$tmp/app.log" &
else
  QT_QPA_PLATFORM=xcb "$app" 2>"$tmp/app.log" &
fi
app_pid=$!
pids+=("$app_pid")

# Opens it through the application's bus interface, or by a click on the title strip.
open_panel() {
  if dbus-send --session --print-reply --dest=example.zorvik.Zorvik /example/zorvik/Zorvik \
      example.zorvik.Zorvik1.OpenPanel int32:0 int32:0 int32:0 int32:0 >/dev/null 2>&1; then
    return 0
  fi
  local w
  w="$(xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)"
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT / 2))" click 1
}

sleep 3
kill -0 "$app_pid" || { echo "the application did not start:"; cat "$tmp/app.log"; exit 1; } >&2
if [ "$panel" = open ]; then
  open_panel
  for _ in $(seq 50); do panel_open "$app_pid" && break; sleep 0.2; done
  panel_open "$app_pid" || { echo "the panel did not open" >&2; exit 1; }
fi

# Churn: short-lived processes (some with disk writes, some that live a few seconds) at a
# rate that leaves the two processors mostly to the rest of the machine.
(
  n=0
  while :; do
    for _ in 1 2 3 4 5 6 7 8; do /bin/true & done
    sleep "0.$((RANDOM % 9 + 1))" &
    dd if=/dev/zero of="$tmp/churn.$((n % 4))" bs=64k count=4 conv=fsync status=none &
    n=$((n + 1))
    wait
    sleep 0.05
  done
) &
pids+=($!)

sample() {
  local status rss anon file shmem threads fds open
  status="$(cat "/proc/$app_pid/status")"
  rss=$(awk '/^VmRSS:/ {print $2}' <<<"$status")
  anon=$(awk '/^RssAnon:/ {print $2}' <<<"$status")
  file=$(awk '/^RssFile:/ {print $2}' <<<"$status")
  shmem=$(awk '/^RssShmem:/ {print $2}' <<<"$status")
  threads=$(awk '/^Threads:/ {print $2}' <<<"$status")
  fds=$(ls "/proc/$app_pid/fd" | wc -l)
  open=0
  panel_open "$app_pid" && open=1
  echo "$1,$rss,$anon,$file,$shmem,$threads,$fds,$open,$(process_count)"
}

echo "minute,rss_kib,rss_anon_kib,rss_file_kib,rss_shmem_kib,threads,fds,panel_open,processes" | tee "$out"
reopened=0
for m in $(seq 0 "$minutes"); do
  [ "$m" -gt 0 ] && sleep 60
  kill -0 "$app_pid" 2>/dev/null || { echo "the application exited" >&2; exit 1; }
  if [ "$panel" = open ] && ! panel_open "$app_pid"; then open_panel; reopened=$((reopened + 1)); sleep 1; fi
  sample "$m" | tee -a "$out"
done
[ -n "${SMAPS:-}" ] && cp "/proc/$app_pid/smaps" "$SMAPS"

echo "panel reopened $reopened times"
awk -F, -v half="$((minutes / 2))" 'NR > 1 {
    if (NR == 2) first = $2; last = $2; if ($2 > peak) peak = $2
    if ($1 == half) mid = $2
    if ($1 == 10) ten = $2
  } END {
    printf "rss first %.1f MiB, last %.1f MiB, peak %.1f MiB; second half %+.1f MiB\n",
      first / 1024, last / 1024, peak / 1024, (last - mid) / 1024
    if (ten) printf "after the first ten minutes %+.1f MiB\n", (last - ten) / 1024
  }' "$out"
