#!/usr/bin/env bash
# Builds Zorvik and runs the whole test suite: every test with warnings as errors, the
# real-machine tests again as an ordinary user, every unit test under AddressSanitizer and
# UndefinedBehaviorSanitizer, every reader under libFuzzer, then the end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build run test fuzz $(cd scripts/packages && ls e2e-*.txt 2>/dev/null | sed 's/\.txt$//')

jobs=$(nproc)
cmake -S . -B build -G Ninja -DZORVIK_WERROR=ON
cmake --build build -j "$jobs"
# UI tests draw offscreen; the status-item tests start their own session bus.
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"

# The real-machine tests again as an ordinary user, beside a process of another user (root's):
# its io cannot be read and its kill is refused, the administrator path failing without an
# authentication agent. Run as root only (an ordinary user's run above already is one).
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
  # A copy of sleep with a name far longer than the kernel's 15 bytes, Cyrillic included: the
  # ordinary user sees it whole, from its command line.
  foreign_dir=$(mktemp -d)
  foreign_name="zorvik-чужой-процесс-с-длинным-именем"
  cp /bin/sleep "$foreign_dir/$foreign_name"
  chmod 755 "$foreign_dir"
  "$foreign_dir/$foreign_name" 600 &
  foreign=$!
  status=0
  ZORVIK_FOREIGN_PID=$foreign ZORVIK_FOREIGN_NAME=$foreign_name \
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    env HOME=/nonexistent build/tests/zorvik_core_tests \
    --gtest_filter='RealMachine*:ProcessKill*:KillHelper*' || status=$?
  kill "$foreign"
  wait "$foreign" 2>/dev/null || true
  rm -rf "$foreign_dir"
  [ "$status" = 0 ] || exit "$status"
fi

# Every unit test again, the shell's and views' too, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
cmake -S . -B build-asan -G Ninja -DZORVIK_WERROR=ON -DZORVIK_SANITIZE=ON -DZORVIK_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Every reader of kernel files and ps output under libFuzzer with the sanitizers, 10 s each.
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZORVIK_FUZZ=ON -DZORVIK_GUI=OFF \
  -DZORVIK_TESTS=OFF -DZORVIK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$jobs"
tests/fuzz/run.sh build-fuzz 10

# End to end, against the real desktop hosts (GNOME Shell, panels, trays, compositors).
tests/e2e/run.sh build


# The same unit and end-to-end tests on today's desktops (GNOME Shell 48, Plasma 6, XFCE 4.20,
# Qt 6.8): a Debian 13 root made from the Debian archive (kept and reused), in which Zorvik is
# built with warnings as errors and its package built, checked, installed and started.
if [ "$(id -u)" = 0 ]; then scripts/debian13.sh all; else sudo scripts/debian13.sh all; fi
