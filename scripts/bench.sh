#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; every figure is a ratio to a
# baseline measured in the same run (see bench/README.md). Exits non-zero when a
# median misses its budget. Pin it to two cores as the figures are read:
#   taskset -c 0,1 bash scripts/bench.sh
#   OVRESTAL_BENCH_REPS=7 OVRESTAL_BENCH_SIZES=1,16,64 BENCH_BUILD=/path bash scripts/bench.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$top/build-bench}
bash "$top/scripts/deps.sh" build bench
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOVRESTAL_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_reading bench_editor bench_memory bench_startup bench_large \
    bench_keys bench_dialogs bench_reader bench_outside
# Whatever the run makes (the benchmarks' files, SciTE's pipes, the X server's display
# number) is in one folder of its own, which goes with the run however it ends.
source "$top/scripts/xvfb.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ovrestal-bench.XXXXXXXXXX")
cleanup() {
    xvfb_stop
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export TMPDIR=$scratch
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$scratch/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
export QT_QPA_PLATFORM=offscreen
echo "nproc: $(nproc)"
status=0
"$build/bench/bench_reading" || status=1
"$build/bench/bench_editor" || status=1
"$build/bench/bench_memory" || status=1
"$build/bench/bench_startup" || status=1
"$build/bench/bench_reader" || status=1
# Large files in a real X server, where SciTE can be measured beside the program.
if command -v Xvfb >/dev/null; then
    xvfb_start "$scratch"
    QT_QPA_PLATFORM=xcb "$build/bench/bench_large" || status=1
    # Keys from screen to screen: X input to the memo, QPlainTextEdit and SciTE.
    "$build/bench/bench_keys" || status=1
    # Start-up, the open and the save as a user meets them, timed from outside.
    "$build/bench/bench_outside" || status=1
    # The file dialogs look icons up in the icon theme, which only a real display has.
    QT_QPA_PLATFORM=xcb "$build/bench/bench_dialogs" || status=1
else
    "$build/bench/bench_large" || status=1
fi
exit $status
