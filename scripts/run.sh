#!/usr/bin/env bash
# Builds Zorvik and starts it in the current desktop session.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build run

cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target zorvik
exec build/src/zorvik "$@"
