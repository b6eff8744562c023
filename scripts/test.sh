#!/usr/bin/env bash
# Builds everything and runs every test, headless: the Windows builds (x64 and x86,
# cross-compiled, their tests under wine) and then the Linux one (preset dev, in build-dev).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" build test package windows
cd "$top"
for preset in windows-x64 windows-x86; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j "$(nproc)"
done
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
