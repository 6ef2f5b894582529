#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-tests/ and runs every test through CTest, without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Debug -DDEVAVEZ_SANITIZE=ON -DDEVAVEZ_TESTS=ON >/dev/null
cmake --build build-tests -j"$jobs"
export QT_QPA_PLATFORM=offscreen
cd build-tests
ctest --output-on-failure -j"$jobs" "$@"
