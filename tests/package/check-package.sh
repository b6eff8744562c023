#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks what a user would get from it.
# Usage: check-package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
app_id=org.ovrestal.Ovrestal

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate file ldd identify compare mogrify; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

# Everything goes into a scratch folder of its own, so parallel runs never share files.
work=$(mktemp -d "${TMPDIR:-/tmp}/ovrestal-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack failed" >&2; exit 1; }
shopt -s nullglob
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one .deb, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ovrestal ] || fail "Package is '$(field Package)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
[ -n "$(field Version)" ] || fail "no Version"
depends=$(field Depends)
echo "Depends: $depends"
for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends does not name $package"
done

# Exactly these files, nothing stray.
expected=$(printf '%s\n' ./usr/bin/Ovrestal \
    "./usr/share/applications/$app_id.desktop" \
    "./usr/share/icons/hicolor/128x128/apps/$app_id.png" \
    "./usr/share/icons/hicolor/256x256/apps/$app_id.png" \
    "./usr/share/icons/hicolor/32x32/apps/$app_id.png" | sort)
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$actual" = "$expected" ] || fail "package files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"

root=$work/root
dpkg-deb -x "$deb" "$root"

# The program: an ELF executable whose libraries all resolve here.
binary=$root/usr/bin/Ovrestal
if [ -x "$binary" ] && [ "$(head -c 4 "$binary" | od -An -c | tr -d ' ')" = '177ELF' ]; then
    file -b "$binary" | grep -q 'executable' || fail "Ovrestal is not an executable: $(file -b "$binary")"
    if ! ldd "$binary" >"$work/ldd" 2>&1 || grep -q 'not found' "$work/ldd"; then
        fail "ldd does not resolve Ovrestal:
$(cat "$work/ldd")"
    fi
else
    fail "usr/bin/Ovrestal is missing, not executable or not ELF"
fi

# The desktop entry: valid, and starting the program without any file argument.
entry=$root/usr/share/applications/$app_id.desktop
if [ -f "$entry" ]; then
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
    key() { sed -n "s/^$1=//p" "$entry"; }
    [ "$(key Name)" = Ovrestal ] || fail "Name is '$(key Name)'"
    [ "$(key Exec)" = Ovrestal ] || fail "Exec is '$(key Exec)'"
    [ "$(key Type)" = Application ] || fail "Type is '$(key Type)'"
    [ "$(key Terminal)" = false ] || fail "Terminal is '$(key Terminal)'"
    [ "$(key Icon)" = "$app_id" ] || fail "Icon is '$(key Icon)'"
    [ -n "$(key Comment)" ] || fail "no English Comment"
    # Cyrillic letters in UTF-8 start with byte D0 or D1.
    LC_ALL=C grep -q $'^Comment\\[ru\\]=.*[\xd0\xd1]' "$entry" || fail "no Russian Comment[ru]"
    grep -Eq '^Categories=(.*;)?TextEditor;' "$entry" || fail "Categories lack TextEditor"
fi

# The icons: the window's icon as it is, and larger copies scaled up pixel for pixel.
icons=$root/usr/share/icons/hicolor
small=$icons/32x32/apps/$app_id.png
for size in 32 128 256; do
    png=$icons/${size}x$size/apps/$app_id.png
    [ -f "$png" ] || continue
    [ "$(identify -format '%m %wx%h' "$png")" = "PNG ${size}x$size" ] ||
        fail "$png is $(identify -format '%m %wx%h' "$png")"
    reference=$work/reference-$size.png
    if [ "$size" = 32 ]; then
        reference=$source/resources/MAINICON.xpm
    else
        cp "$small" "$reference"
        mogrify -scale $((size * 100 / 32))% "$reference"
    fi
    compare -metric AE "$png" "$reference" null: 2>/dev/null ||
        fail "the ${size}x$size icon is not the window's icon scaled without smoothing"
done

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "package checks passed"
