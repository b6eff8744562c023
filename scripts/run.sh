#!/usr/bin/env bash
# Builds the program and starts it (preset release, in build-release).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" build
cd "$top"
cmake --preset release >/dev/null
cmake --build --preset release --target Ovrestal
exec "$top/build-release/src/Ovrestal"
