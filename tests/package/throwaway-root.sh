#!/usr/bin/env bash
# Runs a command as root in a throwaway copy of this machine: an overlay of / whose changes
# go to a tmpfs, in mount, PID, network, IPC and host-name namespaces of its own, with fresh
# /dev, /proc, /run and /tmp. Packages it installs, the package manager's locks it takes and
# the X servers it starts are its own; when the command ends, every process in it is killed
# and all it wrote is gone. EXCHANGE, a folder of the caller's, is the one shared place: it
# is /exchange inside, and what is in it is given to the folder's owner when the command
# ends, however it ends. A signal to this script ends the command first, and so does the end
# of its caller (the one that called sudo, through sudo) or a file EXCHANGE/.end: sudo passes
# on no signal from its caller's process group.
# With --root, the root is DIR itself (one made to be thrown away, another release's, say),
# which keeps what is written to it, and the machine's devices are seen there, for tests
# that mount a file system on a loop device or through FUSE.
# Usage (as root): throwaway-root.sh [--root DIR] EXCHANGE COMMAND [ARG...]
set -euo pipefail
if [ "${1:-}" != --inside ]; then
    [ "$(id -u)" -eq 0 ] || { echo "throwaway-root.sh: takes root" >&2; exit 1; }
    lower=/
    if [ "${1:-}" = --root ]; then
        lower=$(cd "$2" && pwd)
        shift 2
    fi
    exchange=$(cd "$1" && pwd)
    shift
    owner=$(stat -c %u:%g "$exchange")
    caller=$PPID
    while [ "$(ps -o comm= -p "$caller")" = sudo ]; do
        caller=$(ps -o ppid= -p "$caller" | tr -d ' ')
    done
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/ovrestal-root.XXXXXX")
    inside=
    (
        while kill -0 "$caller" 2>/dev/null && [ ! -e "$exchange/.end" ]; do sleep 1; done
        kill -TERM $$ 2>/dev/null
    ) >/dev/null 2>&1 </dev/null &
    watcher=$!
    end() {
        kill "$watcher" 2>/dev/null || true
        # unshare, which lets its child take TERM, takes every process of the namespace with
        # it when killed.
        [ -z "$inside" ] || kill -KILL "$inside" 2>/dev/null || true
        [ -z "$inside" ] || wait "$inside" 2>/dev/null || true
        chown -R "$owner" "$exchange"
        rmdir "$scratch"
    }
    trap end EXIT
    trap 'exit 130' INT TERM HUP
    # In the background, so that a signal is seen at once rather than once it has ended.
    unshare --mount --pid --net --ipc --uts --fork --kill-child --propagation private \
        bash "$0" --inside "$scratch" "$lower" "$exchange" "$@" &
    inside=$!
    status=0
    wait "$inside" || status=$?
    inside=
    exit "$status"
fi

scratch=$2 lower=$3 exchange=$4
shift 4
if [ "$lower" = / ]; then
    # The overlay's upper layer and its work folder on one tmpfs, which only this namespace
    # sees.
    mount -t tmpfs -o mode=0755 throwaway "$scratch"
    mkdir "$scratch/upper" "$scratch/work" "$scratch/root"
    mount -t overlay throwaway -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" \
        "$scratch/root"
    root=$scratch/root
    mount -t tmpfs -o mode=0755,nosuid dev "$root/dev"
    for node in null zero full random urandom tty; do
        touch "$root/dev/$node"
        mount --bind "/dev/$node" "$root/dev/$node"
    done
    mkdir "$root/dev/pts" "$root/dev/shm"
    ln -s pts/ptmx "$root/dev/ptmx"
    ln -s /proc/self/fd "$root/dev/fd"
    ln -s /proc/self/fd/0 "$root/dev/stdin"
    ln -s /proc/self/fd/1 "$root/dev/stdout"
    ln -s /proc/self/fd/2 "$root/dev/stderr"
else
    root=$lower
    mount --bind "$root" "$root" # a mount point, to become the root
    # The machine's /dev as it is, loop devices appearing as they are made: nothing is made
    # or removed in it, the terminals and shared memory below aside, which are this root's.
    mount --rbind /dev "$root/dev"
fi

mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
mount -t tmpfs -o mode=0755,nosuid,nodev run "$root/run"
mkdir -m 1777 "$root/run/lock"
mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/tmp"
mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$root/var/tmp"
mkdir -p "$root/exchange"
mount --bind "$exchange" "$root/exchange"
hostname throwaway
ip link set lo up 2>/dev/null || true

# The root made the namespace's own, the machine's left out of it: paths read back from
# the kernel (/proc/self/exe, in a mount namespace a test makes) are then the root's.
cd "$root"
pivot_root . .
umount -l .
exec /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"
