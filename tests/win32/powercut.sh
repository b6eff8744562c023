#!/usr/bin/env bash
# The Windows save under wine on the tests' file system that forgets what was not flushed
# (tests/support/forgetfs.cpp), cut after each of its changes, as test_powercut cuts the
# Linux save: afterwards the name holds the whole old or the whole new text, a copy beside
# is whole, and once the save was done, the new text alone is there.
#   powercut.sh WINE-RUN PREFIX FORGETFS SAVER
# SAVER saves a text of N letters "n" with `--save NAME N EVENT`. Where FUSE cannot be
# mounted (no /dev/fuse, no fusermount3), the test is skipped (77). The mount is the daemon's,
# with auto_unmount: it goes with the daemon, which goes with this script.
set -euo pipefail
run=$1 prefix=$2 forgetfs=$3 saver=$4
# A prefix of its own, beside the shared one whose system folder it hard-links: a save cut
# short may leave its copy in the prefix's local folder, which no other test must find.
"$run" "$prefix" cmd.exe /c exit
folder=$(mktemp -d "$prefix-powercut.XXXXXX")
mount=$folder/mount
mkdir "$mount"
daemon=
cleanup() {
    "$run" "$folder/prefix" wineserver -k 2>/dev/null || true
    [ -z "$daemon" ] || { kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; }
    ! mountpoint -q "$mount" || fusermount3 -u -z "$mount"
    rm -rf "$folder"
}
trap cleanup EXIT
bash "$(dirname "$0")/copy-prefix.sh" "$prefix" "$folder/prefix"
prefix=$folder/prefix
"$forgetfs" "$mount" &
daemon=$!
for _ in $(seq 200); do
    [ ! -e "$mount/.forgetfs" ] || break
    kill -0 "$daemon" 2>/dev/null || { echo "SKIP: FUSE cannot be mounted here"; exit 77; }
    sleep 0.1
done
[ -e "$mount/.forgetfs" ] || { echo "the forgetful file system did not start" >&2; exit 1; }
# Its server started before the first change is counted.
"$run" "$prefix" cmd.exe /c exit

control() { printf '%s' "$1" >"$mount/.forgetfs"; }
frozen() { grep -q 'frozen=1' "$mount/.forgetfs"; }
head -c 3000 /dev/zero | tr '\0' o >"$folder/old"
head -c 5000 /dev/zero | tr '\0' n >"$folder/new"
name=$mount/d/a.daxo
windows_name=Z:${name//\//\\}

prepare() {
    control reset
    mkdir "$mount/d"
    [ "$1" = "new name" ] || cp "$folder/old" "$name"
    [ "$1" != "in place, copy beside" ] || ln "$name" "$mount/d/b.daxo"
    control keep
}

# What a cut left, for the path $1 and the cut $2: $3 says whether the save was done, $4
# whether the cut came after it.
failures=0
check() {
    local copies=0 entry
    fail() { echo "FAIL: $1, $2: $when: $3"; failures=$((failures + 1)); }
    for entry in "$mount"/d/* "$mount"/d/.[!.]*; do
        [ -e "$entry" ] || continue
        case ${entry##*/} in
        a.daxo | b.daxo) ;;
        a.daxo.ovrestal-old-??????)
            copies=$((copies + 1))
            cmp -s "$entry" "$folder/old" || fail "$1" "$2" "the copy ${entry##*/} is not whole" ;;
        *) fail "$1" "$2" "${entry##*/} left" ;;
        esac
    done
    if [ "$3" = done ] && ! cmp -s "$name" "$folder/new"; then
        fail "$1" "$2" "told done, the new text is not there"
    fi
    [ "$4" != afterwards ] || [ "$copies" -eq 0 ] || fail "$1" "$2" "done, a copy is left"
    if [ "$copies" -eq 0 ] && ! cmp -s "$name" "$folder/new" && ! cmp -s "$name" "$folder/old" &&
        { [ "$1" != "new name" ] || [ -e "$name" ]; }; then
        fail "$1" "$2" "the name holds neither text"
    fi
    if [ -e "$mount/d/b.daxo" ] && ! cmp -s "$name" "$mount/d/b.daxo"; then
        fail "$1" "$2" "the second name holds another text"
    fi
}

save() { "$run" "$prefix" "$saver" --save "$windows_name" 5000 none >/dev/null 2>&1; }

kept() { [ -n "$1" ] && echo "the files' writes kept" || echo "nothing unflushed kept"; }
for path in "replace" "new name" "in place, copy beside"; do
    for cut in "" " writes"; do
        prepare "$path"
        control count
        save || { echo "FAIL: $path: the save uncut failed"; failures=$((failures + 1)); continue; }
        changes=$(sed 's/changes=\([0-9]*\).*/\1/' "$mount/.forgetfs")
        control "cut$cut"
        when="cut after the save" check "$path" "$(kept "$cut")" done afterwards
        # One more: the cut may also come after the last change, once the save is done.
        for k in $(seq $((changes + 1))); do
            prepare "$path"
            control "cut-after $k$cut"
            if save; then done=done; else done=; fi
            after=
            if ! frozen; then
                control "cut$cut"
                after=afterwards
            fi
            when="cut after change $k of $changes" check "$path" "$(kept "$cut")" "$done" "$after"
        done
        echo "$path, $(kept "$cut"): $changes changes, each cut"
    done
done
[ "$failures" -eq 0 ]
