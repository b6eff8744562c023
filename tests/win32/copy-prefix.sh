#!/usr/bin/env bash
# Copies a wine prefix for a test of its own: the system folder (over a GiB of DLLs that
# nothing writes) as hard links, the rest (registry, users, programs) as real copies. Other
# tests may be running in the prefix: their temporary files are left out, and a file that
# changes while it is read (tar's status 1) is taken as it was read.
#   copy-prefix.sh FROM TO
set -uo pipefail
from=$1 to=$2
mkdir -p "$to/drive_c" || exit 1
tar -C "$from" --exclude=./drive_c/windows --exclude='./drive_c/users/*/Temp/*' \
    --warning=no-file-changed --warning=no-file-removed -cf - . | tar -C "$to" -xf -
status=("${PIPESTATUS[@]}")
[ "${status[0]}" -le 1 ] && [ "${status[1]}" -eq 0 ] || exit 1
cp -al "$from/drive_c/windows" "$to/drive_c/windows"
