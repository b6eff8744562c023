#!/usr/bin/env bash
# Runs a Windows test with a tiny file system (a 1 MiB tmpfs) as a drive of the wine prefix,
# named to the test in OVRESTAL_SMALL_DRIVE.
#   small-disk.sh WINE-RUN PREFIX PROGRAM [ARGUMENT...]
# Mounting needs root: elsewhere the test is skipped (77).
set -euo pipefail
run=$1 prefix=$2
shift 2
[ "$(id -u)" -eq 0 ] || { echo "SKIP: mounting a small file system needs root"; exit 77; }
folder=$(mktemp -d)
drive=
cleanup() {
    [ -n "$drive" ] && rm -f "$prefix/dosdevices/$drive"
    umount "$folder" 2>/dev/null || true
    rmdir "$folder"
}
trap cleanup EXIT
mount -t tmpfs -o size=1m,mode=0755 ovrestal-small "$folder" ||
    { echo "SKIP: cannot mount a tmpfs here"; exit 77; }

# The prefix is made first, then the first free letter from T down is taken.
"$run" "$prefix" cmd.exe /c exit
for letter in t s r q p o n m; do
    if ln -s "$folder" "$prefix/dosdevices/$letter:" 2>/dev/null; then
        drive=$letter:
        break
    fi
done
[ -n "$drive" ] || { echo "no free drive letter in $prefix/dosdevices" >&2; exit 1; }
OVRESTAL_SMALL_DRIVE=${drive^^} "$run" "$prefix" "$@"
