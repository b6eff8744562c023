#!/usr/bin/env bash
# Fuzzes the text layer and the editor's store, each for a bounded time (seconds,
# default 60); fails on any finding (preset fuzz, in build-fuzz).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bash "$top/scripts/deps.sh" fuzz
(cd "$top" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/text" "$work/store"
cp "$top"/fuzz/corpus/* "$work/text"/
cd "$top/build-fuzz"
# A flush on tmpfs costs nothing, so the write property does not slow the search.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
for name in text store; do
    status=0
    ASAN_OPTIONS=detect_leaks=1 ./fuzz/fuzz_$name -max_total_time="$seconds" -print_final_stats=1 \
        -max_len=65536 "$work/$name" >fuzz_$name.log 2>&1 || status=$?
    echo "fuzz_$name:"
    grep -E "^#[0-9]+ +DONE|stat::(number_of_executed_units|average_exec_per_sec)|ERROR|property" \
        fuzz_$name.log || true
    [ "$status" -eq 0 ] || { tail -n 40 fuzz_$name.log; echo "fuzz_$name found a fault (exit $status)" >&2; exit 1; }
done
