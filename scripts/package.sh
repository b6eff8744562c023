#!/usr/bin/env bash
# Builds the Debian source and binary packages from a copy of this tree, as a fresh clone
# would hold it, and prints where the .deb is.
#   package.sh [OUT]   OUT: where the packages go (default build/packages)
# DEB_BUILD_OPTIONS is passed on (nocheck skips the unit tests); OVRESTAL_NO_DEPS=1 installs
# nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/packages}
[ -n "${OVRESTAL_NO_DEPS:-}" ] || bash "$top/scripts/deps.sh" build package
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$out/ovrestal" "$out"/ovrestal[_-]*

# Tracked files and new ones, without build folders.
tree=$out/ovrestal
trap 'rm -rf "$tree"' EXIT # also when the build fails
mkdir "$tree"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$top" && git ls-files -z -co --exclude-standard | xargs -0 cp --parents -d -t "$tree")
else
    (cd "$top" && tar -cf - --exclude='./build*' --exclude='./obj-*' .) | tar -xf - -C "$tree"
fi

(cd "$tree" && dpkg-checkbuilddeps)
(cd "$out" && dpkg-source -b ovrestal >/dev/null)
# Joined with no stray space: dpkg warns of an empty flag otherwise.
options="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$(nproc)"
(cd "$tree" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage -us -uc -b)
ls "$out"/ovrestal_*.deb
