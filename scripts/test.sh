#!/usr/bin/env bash
# Builds everything and runs every test, headless (preset dev, in build-dev).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" build test package
cd "$top"
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
