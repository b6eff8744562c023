#!/usr/bin/env bash
# Runs the test command as a new user of Debian 13 ("trixie") would, changing nothing of this
# machine: a fresh Debian 13 root made with mmdebstrap from Debian's archive (its stable
# release and that release's updates), the packages installed there by this tree's deps.sh,
# then a clone of this repository's last commit built and tested there by scripts/test.sh,
# given OPTIONs (--sanitize). The root and the clone are in build-debian13/, removed at the
# end; the tests run in namespaces of their own, with the root's /tmp a tmpfs as on that
# release, without the network (tests/package/throwaway-root.sh --root). Takes root.
#   test-debian13.sh [OPTION]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/steps.sh"
[ "$(id -u)" -eq 0 ] || { echo "test-debian13.sh: takes root (mmdebstrap, mounts)" >&2; exit 1; }
step "Debian 13: packages" bash "$top/scripts/deps.sh" debian13 || exit 1

folder=$top/build-debian13
# The root's /dev is the machine's, bound while the tests run: never leave this file system.
remove() { [ ! -e "$folder" ] || rm -rf --one-file-system "$folder"; }
remove
trap remove EXIT
mkdir -p "$folder" || exit 1

mirror=http://deb.debian.org/debian
started=$SECONDS
step "Debian 13: root" mmdebstrap --variant=apt --include=git --mode=root \
    --customize-hook="upload $top/scripts/deps.sh /root/deps.sh" \
    --customize-hook='chroot "$1" bash /root/deps.sh build test package windows' \
    --customize-hook='rm "$1/root/deps.sh"' \
    trixie "$folder/root" "deb $mirror trixie main" "deb $mirror trixie-updates main" \
    "deb http://deb.debian.org/debian-security trixie-security main" || exit 1
echo "Debian $(cat "$folder/root/etc/debian_version") root made in $((SECONDS - started)) s"

# A clone as a user makes one: the last commit, nothing of this tree's builds.
git clone --quiet "$top" "$folder/ovrestal" || exit 1
bash "$top/tests/package/throwaway-root.sh" --root "$folder/root" "$folder/ovrestal" \
    bash -c 'cd /exchange && bash scripts/test.sh "$@"' test.sh "$@"
