#!/usr/bin/env bash
# Builds the program and its Debian package; prints where the .deb is.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DOVRESTAL_TESTS=OFF >/dev/null
cmake --build "$top/build"
out=$top/build/packages
rm -rf "$out"
cpack --config "$top/build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"
ls "$out"/*.deb
