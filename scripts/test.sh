#!/usr/bin/env bash
# Builds Zorvik and runs the whole test suite: every test with warnings as errors, then the
# core's tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build run test $(cd scripts/packages && ls e2e-*.txt 2>/dev/null | sed 's/\.txt$//')

jobs=$(nproc)
cmake -S . -B build -G Ninja -DZORVIK_WERROR=ON
cmake --build build -j "$jobs"
# UI tests draw offscreen; the status-item tests start their own session bus.
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DZORVIK_WERROR=ON -DZORVIK_SANITIZE=ON -DZORVIK_GUI=OFF \
  -DZORVIK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

# End to end, against the real desktop hosts (GNOME Shell, panels, trays, compositors).
tests/e2e/run.sh build
