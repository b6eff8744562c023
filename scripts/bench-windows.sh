#!/usr/bin/env bash
# The Windows build's open under wine beside the Linux build's, then the Windows program
# against wine's notepad with word wrap on (open, memory, a key, save), in one run (see
# bench/README.md): builds the Linux benchmarks in Release (build-bench, or $BENCH_BUILD)
# and the windows-x64 preset, then runs bench/windows-open.sh in a wine prefix of its own.
# Its figures are of two cores:
#   taskset -c 0,1 bash scripts/bench-windows.sh
#   OVRESTAL_BENCH_REPS=3 OVRESTAL_BENCH_SIZES=1,4 OVRESTAL_BENCH_EDITOR_REPS=5 \
#       OVRESTAL_BENCH_EDITOR_SIZES=256,1024,4096 bash scripts/bench-windows.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$top/build-bench}
bash "$top/scripts/deps.sh" build test windows
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVRESTAL_TESTS=OFF >/dev/null
cmake --build "$build" --target open_file
cd "$top"
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 --target open_file edit_settext Ovrestal drive_editor
windows=$top/build-windows-x64
# The EDIT-based program the memo window replaced (commit 60adc73, or
# $OVRESTAL_BENCH_EDIT_COMMIT), built once from that commit's files in a folder of its own.
edit_based=$windows/edit-based
edit_commit=${OVRESTAL_BENCH_EDIT_COMMIT:-60adc73}
if [ ! -x "$edit_based/src/build-windows-x64/src/Ovrestal.exe" ] ||
    [ "$(cat "$edit_based/commit" 2>/dev/null)" != "$edit_commit" ]; then
    rm -rf "$edit_based"
    mkdir -p "$edit_based/src"
    git -C "$top" archive "$edit_commit" | tar -x -C "$edit_based/src"
    (cd "$edit_based/src" && cmake --preset windows-x64 -DOVRESTAL_TESTS=OFF -DOVRESTAL_BENCH=OFF \
        >/dev/null && cmake --build --preset windows-x64 --target Ovrestal)
    echo "$edit_commit" >"$edit_based/commit"
fi
bash "$top/bench/windows-open.sh" "$build/bench/open_file" "$top/cmake/wine-run.sh" \
    "$windows/wineprefix-bench" "$windows/bench/win32/open_file.exe" \
    "$windows/bench/win32/edit_settext.exe" "$windows/src/Ovrestal.exe" \
    "$windows/bench/win32/drive_editor.exe" "$edit_based/src/build-windows-x64/src/Ovrestal.exe"
