#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" build
cmake -S "$top" -B "$top/build" -G Ninja -DOVRESTAL_TESTS=OFF >/dev/null
cmake --build "$top/build" --target Ovrestal
exec "$top/build/src/Ovrestal"
