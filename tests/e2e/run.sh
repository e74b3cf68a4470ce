#!/usr/bin/env bash
# Runs every end-to-end test against the real desktop hosts, one after another (each starts its
# own display, buses and host). Usage: tests/e2e/run.sh BUILD_DIR [NAME...]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
shift
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for t in "$here"/*/run.sh; do [ -e "$t" ] && names+=("$(basename "$(dirname "$t")")"); done
fi
failed=()
for n in "${names[@]}"; do
  echo "== e2e: $n"
  start=$(date +%s)
  if timeout 900 bash "$here/$n/run.sh" "$build"; then
    echo "== e2e: $n passed in $(( $(date +%s) - start )) s"
  else
    echo "== e2e: $n FAILED after $(( $(date +%s) - start )) s"
    failed+=("$n")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "e2e failures: ${failed[*]}"; exit 1; }
