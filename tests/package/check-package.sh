#!/usr/bin/env bash
# Builds the Debian package as scripts/package.sh does and checks what a user would get from
# it. Exit status: 0 passed, 1 failed, 77 skipped.
# Usage: check-package.sh SOURCE_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
app_id=org.ovrestal.Ovrestal

if [ -n "${OVRESTAL_PACKAGE_BUILD:-}" ]; then
    echo "SKIP: inside a package build, which must not build a package of its own"
    exit 77
fi

# The system's own programs (chroot) are in sbin, which a user's PATH may lack.
PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for tool in dpkg-buildpackage dpkg-source dpkg-checkbuilddeps dh lintian appstreamcli \
    hardening-check autopkgtest unshare chroot \
    desktop-file-validate update-desktop-database update-mime-database xdg-mime gio man \
    xmllint rsvg-convert file ldd objdump dpkg-query identify compare mogrify; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

# Everything goes into a scratch folder of its own, so parallel runs never share files.
work=$(mktemp -d "${TMPDIR:-/tmp}/ovrestal-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A line of progress at least every 20 s while a long step runs.
progress() {
    local step=$1 started=$SECONDS
    shift
    echo "package: $step"
    # Its sleep holds no output of this test: killed with the ticker or not, it keeps no
    # reader waiting for the end of the test's output.
    ( while sleep 20 >/dev/null 2>&1; do echo "package: $step, $((SECONDS - started)) s"; done ) &
    local ticker=$! status=0
    "$@" || status=$?
    kill "$ticker"
    wait "$ticker" 2>/dev/null || true
    echo "package: $step took $((SECONDS - started)) s"
    return "$status"
}

# The packages as scripts/package.sh makes them; the unit tests ran already in this suite.
out=$work/out
build() {
    OVRESTAL_NO_DEPS=1 DEB_BUILD_OPTIONS=nocheck bash "$source/scripts/package.sh" "$out" \
        >"$work/build.log" 2>&1
}
progress "building the package" build ||
    { tail -n 40 "$work/build.log" >&2; echo "FAIL: scripts/package.sh failed" >&2; exit 1; }
grep -q 'invalid flag' "$work/build.log" && fail "the build warns of DEB_BUILD_OPTIONS: $(grep 'invalid flag' "$work/build.log" | head -n 1)"
deb=$(echo "$out"/ovrestal_*_*.deb)
[ -f "$deb" ] || { echo "FAIL: no ovrestal .deb was built" >&2; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# lintian, pedantic: nothing above info for the source and the binary package.
status=0
# Its scratch files go in this test's own folder: lintian leaves them behind in /tmp.
TMPDIR=$work lintian --pedantic -I --fail-on error,warning "$out"/ovrestal_*.dsc "$out"/ovrestal_*.changes \
    >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings"

# Hardening: every protection hardening-check knows, stack clash and control flow too.
# Stack clash probes show only in a function whose frame spans pages, which the program
# has none of: there, the flag must be on every compile line instead.
dpkg-deb -x "$deb" "$work/hardening"
hardening-check "$work/hardening/usr/bin/Ovrestal" >"$work/hardening.log" 2>&1 || true
sed 1d "$work/hardening.log"
not_asked=(-e 'Stack clash protection: unknown, no -fstack-clash-protection instructions found')
# Branch protection (BTI and PAC) is arm64's: Debian 13's hardening-check looks for it on
# every architecture, and elsewhere finds it missing, as in the release's own programs.
[ "$(dpkg --print-architecture)" = arm64 ] || not_asked+=(-e 'Branch Protection: no, not found!')
grep -E '^ [^:]+: ' "$work/hardening.log" | grep -v ': yes' | grep -v "${not_asked[@]}" &&
    fail "hardening-check says other than yes"
compiles=$(grep -c '/usr/bin/c++ .* -c ' "$work/build.log" || true)
clash=$(grep '/usr/bin/c++ .* -c ' "$work/build.log" | grep -c -- '-fstack-clash-protection' || true)
[ "$compiles" -gt 0 ] && [ "$clash" -eq "$compiles" ] ||
    fail "-fstack-clash-protection is on $clash of $compiles compile lines"

# autopkgtest: debian/tests run against the .deb just built, installed in a throwaway root
# (an overlay of this machine in namespaces of its own), so the machine's packages and its
# package manager's locks stay untouched and parallel runs never meet. That takes root: as
# root, or through sudo where it asks no password; else this part is left out.
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
else
    as_root=(skip)
fi
if [ "${as_root[*]}" = skip ]; then
    echo "autopkgtest: SKIP: the throwaway root takes root (or sudo without a password)"
else
    # The source package, not this tree: autopkgtest copies what it is given, build
    # folders and all.
    exchange=$work/exchange
    mkdir "$exchange"
    cp "$out"/ovrestal_* "$exchange/"
    # A signal ends the throwaway root first: what it writes is root's until it ends.
    root_side=
    stop_root_side() {
        trap '' INT TERM HUP
        : >"$exchange/.end"
        wait "$root_side" || true
        exit 1
    }
    autopkgtest_run() {
        "${as_root[@]}" bash "$source/tests/package/throwaway-root.sh" "$exchange" sh -c '
            exec autopkgtest -B -o /exchange/autopkgtest /exchange/"$1" /exchange/"$2" -- null \
                >/exchange/autopkgtest.log 2>&1' sh "$(basename "$deb")" "$(basename "$out"/ovrestal_*.dsc)" &
        root_side=$!
        trap stop_root_side INT TERM HUP
        local status=0
        wait "$root_side" || status=$?
        trap - INT TERM HUP
        return "$status"
    }
    status=0
    progress "autopkgtest in a throwaway root" autopkgtest_run || status=$?
    [ "$status" -eq 0 ] || fail "autopkgtest failed (status $status):
$(tail -n 40 "$exchange/autopkgtest.log" 2>/dev/null)"
    grep -E '^installed-program +' "$exchange/autopkgtest.log" 2>/dev/null || true
fi

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ovrestal ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = editors ] || fail "Section is '$(field Section)'"
[ "$(field Recommends)" = qt6-translations-l10n ] || fail "Recommends is '$(field Recommends)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

# Exactly these files, nothing stray.
icon_files=()
for size in 32 48 128 256; do
    icon_files+=("./usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")
done
expected=$(printf '%s\n' ./usr/bin/Ovrestal ./usr/share/man/man1/Ovrestal.1.gz \
    "./usr/share/applications/$app_id.desktop" "./usr/share/metainfo/$app_id.metainfo.xml" \
    "./usr/share/mime/packages/$app_id.xml" "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "${icon_files[@]}" ./usr/share/doc/ovrestal/copyright ./usr/share/doc/ovrestal/changelog.gz |
    sort)
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$actual" = "$expected" ] || fail "package files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"

root=$work/root
dpkg-deb -x "$deb" "$root"

# The program: a stripped ELF executable whose libraries all resolve here.
binary=$root/usr/bin/Ovrestal
if [ -x "$binary" ] && [ "$(head -c 4 "$binary" | od -An -c | tr -d ' ')" = '177ELF' ]; then
    file -b "$binary" | grep -q 'executable' || fail "Ovrestal is not an executable: $(file -b "$binary")"
    file -b "$binary" | grep -q ', stripped' || fail "Ovrestal is not stripped: $(file -b "$binary")"
    if ! ldd "$binary" >"$work/ldd" 2>&1 || grep -q 'not found' "$work/ldd"; then
        fail "ldd does not resolve Ovrestal:
$(cat "$work/ldd")"
    fi
else
    fail "usr/bin/Ovrestal is missing, not executable or not ELF"
fi

# Depends names the package of each library the program links, as this release calls it
# (Qt's core is libqt6core6 on Debian 12, libqt6core6t64 on Debian 13), and the Qt platform
# plugins, which it loads.
depends=$(field Depends)
echo "Depends: $depends"
named=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
needs() { grep -Fxq "$1" <<<"$named" || fail "Depends does not name $1 ($2)"; }
linked=$(objdump -p "$binary" 2>/dev/null | awk '$1 == "NEEDED" { print $2 }')
grep -q '^libQt6Widgets\.' <<<"$linked" || fail "the program does not link Qt's widgets: $linked"
for library in $linked; do
    path=$(awk -v name="$library" '$1 == name && $2 == "=>" { print $3 }' "$work/ldd" 2>/dev/null || true)
    package=
    # dpkg knows a file under the name its package gives it, in /lib or /usr/lib.
    for name in "$path" "$(realpath -q "$path")"; do
        package=$(dpkg-query -S "$name" 2>/dev/null | sed -n '1s/:.*//p' || true)
        [ -z "$package" ] || break
    done
    if [ -n "$package" ]; then
        needs "$package" "$library"
    else
        fail "no package has $library (${path:-not found})"
    fi
done
needs qt6-qpa-plugins "Qt's platform plugins"

# The manual page: man has nothing to warn about, in UTF-8 or in ASCII (LANG=C), and names
# the buttons in Cyrillic or, where the output has none, transliterated.
page=$root/usr/share/man/man1/Ovrestal.1.gz
if [ -f "$page" ]; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about the manual page: $warnings"
    warnings=$(env -u LANGUAGE LC_ALL=C LANG=C MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man under LANG=C warns about the manual page: $warnings"
    ascii=$(env -u LANGUAGE LC_ALL=C LANG=C MANWIDTH=80 man -l "$page" 2>/dev/null)
    grep -q "\"Otkryt' Daxo\"" <<<"$ascii" && grep -q "\"Izmenit' dannye\"" <<<"$ascii" ||
        fail "man under LANG=C does not name the buttons: $(grep -A1 '(Open' <<<"$ascii")"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '«Открыть Daxo»' ||
        fail "man in UTF-8 does not name the open button in Cyrillic"
    zgrep -q 'only the first' "$page" || fail "the manual page does not say what happens to more files"
fi

# The metainfo: valid offline.
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
[ -f "$metainfo" ] && { appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli rejects the metainfo: $(cat "$work/appstream.log")"; }

# The desktop entry: valid, and opening the file it is given.
entry=$root/usr/share/applications/$app_id.desktop
if [ -f "$entry" ]; then
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
    key() { sed -n "s/^$1=//p" "$entry"; }
    [ "$(key Name)" = Ovrestal ] || fail "Name is '$(key Name)'"
    [ "$(key Exec)" = 'Ovrestal %f' ] || fail "Exec is '$(key Exec)'"
    [ "$(key MimeType)" = 'application/x-daxo;' ] || fail "MimeType is '$(key MimeType)'"
    [ "$(key StartupNotify)" = true ] || fail "StartupNotify is '$(key StartupNotify)'"
    [ "$(key Type)" = Application ] || fail "Type is '$(key Type)'"
    [ "$(key Terminal)" = false ] || fail "Terminal is '$(key Terminal)'"
    [ "$(key Icon)" = "$app_id" ] || fail "Icon is '$(key Icon)'"
    [ -n "$(key Comment)" ] || fail "no English Comment"
    # Cyrillic letters in UTF-8 start with byte D0 or D1.
    LC_ALL=C grep -q $'^Comment\\[ru\\]=.*[\xd0\xd1]' "$entry" || fail "no Russian Comment[ru]"
    grep -Eq '^Categories=(.*;)?TextEditor;' "$entry" || fail "Categories lack TextEditor"
fi

# The MIME type: once the desktop's caches know the package's files, a .daxo file is
# of this type (not just text/plain), and this program is the one that opens it.
mime=$root/usr/share/mime/packages/$app_id.xml
if [ -f "$mime" ]; then
    xmllint --noout "$mime" || fail "the MIME XML is not well-formed"
    LC_ALL=C grep -q $'<comment xml:lang="ru">.*[\xd0\xd1]' "$mime" || fail "no Russian comment in the MIME XML"
    update-mime-database "$root/usr/share/mime" >/dev/null 2>&1
    update-desktop-database "$root/usr/share/applications"
    printf 'line\r\n' >"$work/some.daxo"
    desktop=(env -i PATH="$PATH" HOME="$work/home" XDG_CURRENT_DESKTOP=GNOME
        XDG_DATA_HOME="$work/home/.local/share" XDG_DATA_DIRS="$root/usr/share:/usr/share")
    type=$("${desktop[@]}" xdg-mime query filetype "$work/some.daxo")
    [ "$type" = application/x-daxo ] || fail "xdg-mime names the type of a .daxo file '$type'"
    handler=$("${desktop[@]}" xdg-mime query default application/x-daxo)
    [ "$handler" = "$app_id.desktop" ] || fail "xdg-mime names '$handler' to open .daxo files"
fi

# The icons: the window's icon as it is, larger copies scaled up pixel for pixel, 48 made of
# each cell's share of a pixel, and the drawing that renders back to the window's icon.
icons=$root/usr/share/icons/hicolor
small=$icons/32x32/apps/$app_id.png
for size in 32 48 128 256; do
    png=$icons/${size}x$size/apps/$app_id.png
    [ -f "$png" ] || continue
    [ "$(identify -format '%m %wx%h' "$png")" = "PNG ${size}x$size" ] ||
        fail "$png is $(identify -format '%m %wx%h' "$png")"
    reference=$work/reference-$size.png
    if [ "$size" = 32 ]; then
        reference=$source/resources/MAINICON.xpm
    elif [ "$size" = 48 ]; then
        # Rounding may differ by a shade; a wrong picture differs by far more.
        cp "$small" "$reference"
        mogrify -scale 300% -scale 50% "$reference"
        difference=$(compare -metric RMSE "$png" "$reference" null: 2>&1 || true)
        difference=$(sed 's/.*(\(.*\)).*/\1/' <<<"$difference")
        awk -v d="$difference" 'BEGIN { exit !(d < 0.01) }' ||
            fail "the 48x48 icon is not the window's icon at 1.5 times (RMSE $difference)"
        continue
    else
        cp "$small" "$reference"
        mogrify -scale $((size * 100 / 32))% "$reference"
    fi
    compare -metric AE "$png" "$reference" null: 2>/dev/null ||
        fail "the ${size}x$size icon is not the window's icon scaled without smoothing"
done
svg=$icons/scalable/apps/$app_id.svg
if [ -f "$svg" ]; then
    rsvg-convert -w 32 -h 32 "$svg" -o "$work/svg-32.png" || fail "the SVG icon does not render"
    compare -metric AE "$work/svg-32.png" "$source/resources/MAINICON.xpm" null: 2>/dev/null ||
        fail "the SVG icon at 32x32 is not the window's icon"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "package checks passed"
