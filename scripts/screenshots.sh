#!/usr/bin/env bash
# Draws Zorvik's title (on a dark and a light panel), the title strip, the settings and
# about windows and the open panel offscreen, into docs/ (or the directory given).
#   scripts/screenshots.sh [OUTDIR] [panel]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test

out="${1:-docs}"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target ui_screenshots
QT_QPA_PLATFORM=offscreen build/bench/ui_screenshots "$out" "${2:-}"
