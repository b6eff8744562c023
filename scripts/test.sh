#!/usr/bin/env bash
# Builds everything and runs every test, headless.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" build test package
cmake -S "$top" -B "$top/build" -G Ninja -DOVRESTAL_TESTS=ON >/dev/null
cmake --build "$top/build"
cd "$top/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)"
