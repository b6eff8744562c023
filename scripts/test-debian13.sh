#!/usr/bin/env bash
# Runs the test command as a new user of Debian 13 ("trixie") would, changing nothing of this
# machine: a fresh Debian 13 root made with mmdebstrap from Debian's archive (the release with
# its updates), the packages installed there by this tree's deps.sh, then in a clone of this
# repository's last commit the formatting check with that release's clang-format and
# scripts/test.sh, given the OPTIONs (--linux: no Windows builds). The root and the clone are
# in build-debian13/, removed at the end. The check and the tests run in namespaces of their
# own, without the network, the root's /tmp a tmpfs as on that release
# (tests/package/throwaway-root.sh --root). Takes root.
#   test-debian13.sh [OPTION...]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/steps.sh"
[ "$(id -u)" -eq 0 ] || { echo "test-debian13.sh: takes root (mmdebstrap, mounts)" >&2; exit 1; }
groups="build test package check"
[[ " $* " == *" --linux "* ]] || groups+=" windows"
step "Debian 13: packages here" bash "$top/scripts/deps.sh" debian13 || exit 1

folder=$top/build-debian13
# The root's /dev is the machine's while the tests run: never leave this file system.
remove() { [ ! -e "$folder" ] || rm -rf --one-file-system "$folder"; }
remove
trap remove EXIT
mkdir -p "$folder" || exit 1

archive=http://deb.debian.org
started=$SECONDS
step "Debian 13: the root and its packages" mmdebstrap --variant=apt --include=git --mode=root \
    --customize-hook="upload $top/scripts/deps.sh /root/deps.sh" \
    --customize-hook="chroot \"\$1\" bash /root/deps.sh $groups" \
    --customize-hook='rm "$1/root/deps.sh"' trixie "$folder/root" \
    "deb $archive/debian trixie main" "deb $archive/debian trixie-updates main" \
    "deb $archive/debian-security trixie-security main" || exit 1
echo "Debian $(cat "$folder/root/etc/debian_version") made in $((SECONDS - started)) s"

# A clone as a user makes one: the last commit, nothing of this tree's builds.
git clone --quiet "$top" "$folder/ovrestal" || exit 1
bash "$top/tests/package/throwaway-root.sh" --root "$folder/root" "$folder/ovrestal" \
    bash -c 'cd /exchange || exit 1
        status=0
        echo "Formatting, by $(clang-format --version)"
        git ls-files -z "*.cpp" "*.h" | xargs -0 clang-format --dry-run -Werror || status=1
        bash scripts/test.sh "$@" || status=1
        exit "$status"' test.sh "$@"
