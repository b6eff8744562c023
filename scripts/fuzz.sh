#!/usr/bin/env bash
# Fuzzes the text layer for a bounded time (seconds, default 60); fails on any finding
# (preset fuzz, in build-fuzz).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
bash "$top/scripts/deps.sh" fuzz
(cd "$top" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz)
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$top"/fuzz/corpus/* "$corpus"/
cd "$top/build-fuzz"
status=0
# A flush on tmpfs costs nothing, so the write property does not slow the search.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
ASAN_OPTIONS=detect_leaks=1 ./fuzz/fuzz_text -max_total_time="$seconds" -print_final_stats=1 \
    -max_len=65536 "$corpus" >fuzz.log 2>&1 || status=$?
grep -E "^#[0-9]+ +DONE|stat::(number_of_executed_units|average_exec_per_sec)|ERROR|property" fuzz.log || true
[ "$status" -eq 0 ] || { tail -n 40 fuzz.log; echo "the fuzzer found a fault (exit $status)" >&2; exit 1; }
