#!/usr/bin/env bash
# Runs every end-to-end test against the real desktop hosts, one after another (each starts its
# own display, buses and host). Usage: tests/e2e/run.sh BUILD_DIR [NAME...]
# Without names: every test of this release. A test whose folder holds a file "release" is for
# the Debian release named there (its host is not in another one: Plasma 6's Wayland session in
# Debian 13, say); named, any test runs.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
shift
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  for t in "$here"/*/run.sh; do
    [ -e "$t" ] || continue
    d=$(dirname "$t")
    [ ! -f "$d/release" ] || [ "$(cat "$d/release")" = "$codename" ] || continue
    names+=("$(basename "$d")")
  done
fi
failed=()
for n in "${names[@]}"; do
  echo "== e2e: $n"
  start=$(date +%s)
  # A test passes only by running: one that reports a skip has failed.
  log=$(mktemp)
  timeout 900 bash "$here/$n/run.sh" "$build" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  if grep -qiE '^(-- )?skip' "$log"; then
    echo "== e2e: $n skipped a check: counted as failed"
    status=1
  fi
  rm -f "$log"
  if [ "$status" = 0 ]; then
    echo "== e2e: $n passed in $(( $(date +%s) - start )) s"
  else
    echo "== e2e: $n FAILED after $(( $(date +%s) - start )) s"
    failed+=("$n")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "e2e failures: ${failed[*]}"; exit 1; }
