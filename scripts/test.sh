#!/usr/bin/env bash
# Builds everything and runs every test, headless: the Linux build (preset dev, in
# build-dev), then the Windows builds (x64 and x86, cross-compiled, their tests under wine).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" build test package windows
cd "$top"
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev -j "$(nproc)"
for preset in windows-x64 windows-x86; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset" -j "$(nproc)"
done
