#!/usr/bin/env bash
# Installs the Debian packages of the named groups, where missing.
#   deps.sh GROUP...   build: build and run the program; test: run its tests;
#                      package: build and check the Debian package; fuzz: the fuzzer's clang;
#                      check: the formatting check and the clang++ build;
#                      windows: cross-compile for Windows and test under wine, the installer;
#                      bench: the benchmarks' peers, their X server, XTest and DAMAGE headers;
#                      debian13: make the Debian 13 root CI tests in
set -euo pipefail

packages=()
needs_i386=0
for group in "$@"; do
    case $group in
    build) packages+=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
        qt6-qpa-plugins nlohmann-json3-dev) ;;
    test) packages+=(qt6-base-private-dev libgtest-dev xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core util-linux
        acl mount libglib2.0-bin desktop-file-utils dbus at-spi2-core
        btrfs-progs exfatprogs exfat-fuse e2fsprogs xdg-utils libcap2-bin fuse3 libfuse3-dev xclip) ;;
    package) packages+=(build-essential dpkg-dev debhelper fakeroot lintian appstream desktop-file-utils
        shared-mime-info xdg-utils man-db libglib2.0-bin librsvg2-bin libxml2-utils imagemagick
        file devscripts autopkgtest dbus-daemon) ;;
    # libclang-rt-dev is the sanitizer runtime of the release's default clang, whichever it is.
    fuzz) packages+=(cmake ninja-build clang libclang-rt-dev) ;;
    check) packages+=(clang clang-format) ;;
    windows) packages+=(cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
        googletest wine wine64 wine32:i386 fonts-wine nsis zip unzip xvfb xauth xdotool x11-utils
        imagemagick icoutils fonts-dejavu-core)
        needs_i386=1 ;;
    bench) packages+=(scite xvfb xauth xdotool libxtst-dev libxdamage-dev) ;;
    debian13) packages+=(mmdebstrap debian-archive-keyring) ;;
    *) echo "deps.sh: no group '$group' (build, test, package, fuzz, check, windows, bench, debian13)" >&2; exit 2 ;;
    esac
done

# A package whose triggers have yet to run is installed all the same.
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null |
        grep -Eq '^install ok (installed|triggers-pending|triggers-awaited)$' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
readarray -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}) and no sudo to install them." >&2; exit 1; }
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
# wine32 is an i386 package: the architecture is added first where it is missing.
if [ "$needs_i386" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
fi
# On a fresh desktop the automatic updates may hold the package manager's lock: wait for it.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
"${sudo[@]}" "${apt[@]}" update -qq
"${sudo[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
