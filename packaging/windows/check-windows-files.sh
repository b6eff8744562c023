#!/usr/bin/env bash
# The Windows files as a user gets them from BUILD: the program without debug sections,
# its debug information beside it, the version resource's company and copyright, the
# packages named with their architecture and listed in SHA256SUMS, and the same bytes from
# a second build of the program and its packages in another folder, at another time.
# Usage: check-windows-files.sh SOURCE BUILD ARCH EPOCH   (ARCH: x64 or x86; EPOCH: the
# time BUILD was made for, so that a commit since its configure changes no input)
set -euo pipefail
source=$1 build=$2 arch=$3 epoch=$4
case $arch in
x64) triplet=x86_64-w64-mingw32 preset=windows-x64 ;;
x86) triplet=i686-w64-mingw32 preset=windows-x86 ;;
*) echo "check-windows-files.sh: no architecture '$arch'" >&2; exit 2 ;;
esac
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

exe=$build/src/Ovrestal.exe
sections=$("$triplet-objdump" -h "$exe" | awk '$2 ~ /^\./ { print $2 }')
! grep -q '^\.debug' <<<"$sections" || fail "Ovrestal.exe has debug sections: $(grep '^\.debug' <<<"$sections" | tr '\n' ' ')"
grep -qx '\.gnu_debuglink' <<<"$sections" || fail "Ovrestal.exe does not link to its debug information"
"$triplet-objdump" -h "$build/src/Ovrestal.debug" | grep -q ' \.debug_info ' ||
    fail "Ovrestal.debug holds no debug information"
echo "Ovrestal.exe: $(stat -c %s "$exe") bytes, Ovrestal.debug: $(stat -c %s "$build/src/Ovrestal.debug") bytes"

resources=$("$triplet-windres" -i "$exe" -O rc)
for key in CompanyName LegalCopyright FileVersion ProductName; do
    grep -Eq "VALUE \"$key\", \"[^\"]+\"" <<<"$resources" || fail "the version resource has no $key"
done

version=$(sed -n 's/^project(Ovrestal VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
name=Ovrestal-$version-$arch
expected=$(printf '%s\n' "$name-debug.zip" "$name-portable.zip" "$name-setup.exe" SHA256SUMS)
actual=$(ls "$build/packages")
[ "$actual" = "$expected" ] || fail "the packages are $(echo $actual), not $(echo $expected)"
(cd "$build/packages" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the packages"
[ "$(unzip -Z1 "$build/packages/$name-portable.zip")" = $'Ovrestal/Ovrestal.exe\nOvrestal/LICENSE.txt' ] ||
    fail "the portable zip holds $(unzip -Z1 "$build/packages/$name-portable.zip" | tr '\n' ' ')"
unzip -p "$build/packages/$name-portable.zip" Ovrestal/Ovrestal.exe | cmp -s - "$exe" ||
    fail "the portable zip's Ovrestal.exe is not the built one"

# The second build: the program and its packages only, in a folder of another name; at a
# lower priority, so that the tests that time what they see on screen keep their pace.
again=$(mktemp -d "${TMPDIR:-/tmp}/ovrestal-again.XXXXXXXXXX")
trap 'rm -rf "$again"' EXIT
export SOURCE_DATE_EPOCH=$epoch
if cmake -S "$source" --preset "$preset" -B "$again/build" -DOVRESTAL_TESTS=OFF -DOVRESTAL_BENCH=OFF \
    >"$again/log" 2>&1 &&
    nice -n 10 cmake --build "$again/build" --target ovrestal_installer >>"$again/log" 2>&1; then
    for file in src/Ovrestal.exe src/Ovrestal.debug $(cd "$build" && ls packages/*); do
        cmp -s "$build/$file" "$again/build/$file" ||
            fail "$file differs between two builds: $(cmp "$build/$file" "$again/build/$file" 2>&1 | head -n 1)"
    done
else
    fail "the second build failed: $(tail -n 20 "$again/log")"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "Windows files: all checks passed, the same bytes from a second build"
