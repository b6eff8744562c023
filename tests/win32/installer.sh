#!/usr/bin/env bash
# The installer, run silently under wine in a copy of the prefix, for the user and for the
# machine: the files, the Start-menu entry, the .daxo association and the uninstaller's
# entry in the registry; then the uninstaller, after which the files and the keys it
# touched are as they were before the install.
#   installer.sh WINE-RUN PREFIX SETUP.EXE x64|x86 OVRESTAL.EXE
set -euo pipefail
run=$1 prefix=$2 setup=$3 arch=$4 exe=$5
view=/reg:64
[ "$arch" = x86 ] && view=/reg:32

"$run" "$prefix" cmd.exe /c exit
# Beside the prefix, whose system folder the copy hard-links: /tmp may be another file system.
work=$(mktemp -d "$prefix-copy.XXXXXX")
trap '"$run" "$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
bash "$(dirname "$0")/copy-prefix.sh" "$prefix" "$work/prefix"
prefix=$work/prefix
# A home of its own, to see that nothing of the install reaches the Linux desktop.
export HOME=$work/home
mkdir "$HOME"
wine() { "$run" "$prefix" "$@"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A value of the registry as reg.exe shows it, or nothing (and false) when it is missing.
value() { # KEY NAME|""
    local args=(/ve)
    [ -n "$2" ] && args=(/v "$2")
    wine reg query "$1" "${args[@]}" "$view" 2>/dev/null | tr -d '\r' |
        awk -F'    ' 'NF >= 4 { print $4; found = 1 } END { exit !found }'
}
expect_value() { # KEY NAME EXPECTED
    local got
    got=$(value "$1" "$2") || { fail "no value ${2:-(default)} in $1"; return; }
    [ "$got" = "$3" ] || fail "$1 ${2:-(default)}: '$got', expected '$3'"
}
# What the install may touch, before and after: the files outside the system folder and
# the temporary folders, and the keys of the association and of Apps & features.
keys=("HKCU\\Software\\Classes\\.daxo" "HKCU\\Software\\Classes\\Ovrestal.daxo"
    "HKLM\\Software\\Classes\\.daxo" "HKLM\\Software\\Classes\\Ovrestal.daxo"
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ovrestal"
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ovrestal")
snapshot() {
    (cd "$prefix/drive_c" && find . -path ./windows -prune -o -path '*/Temp' -prune -o -print |
        sort)
    for key in "${keys[@]}"; do
        echo "== $key"
        wine reg query "$key" /s "$view" 2>/dev/null | tr -d '\r' || true
    done
}

check_mode() { # MODE ROOT START-MENU
    local mode=$1 root=$2 startMenu=$3
    echo "-- install for $mode"
    local before after
    before=$(snapshot)
    wine "$setup" /S "/$mode"
    wine wineserver -w
    local uninstall="$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ovrestal"
    local dir
    dir=$(value "$uninstall" InstallLocation) || { fail "$mode: no uninstall entry"; return; }
    echo "installed in $dir"
    local unixDir
    unixDir=$(wine winepath -u "$dir" 2>/dev/null)
    for file in Ovrestal.exe Uninstall.exe LICENSE.txt; do
        [ -f "$unixDir/$file" ] || fail "$mode: no $dir\\$file"
    done
    cmp -s "$unixDir/Ovrestal.exe" "$exe" || fail "$mode: Ovrestal.exe is not the built one"
    [ -f "$(wine winepath -u "$startMenu")/Ovrestal.lnk" ] ||
        fail "$mode: no Start-menu entry in $startMenu"

    local classes="$root\\Software\\Classes"
    expect_value "$classes\\.daxo" "" "Ovrestal.daxo"
    expect_value "$classes\\Ovrestal.daxo\\DefaultIcon" "" "$dir\\Ovrestal.exe,0"
    expect_value "$classes\\Ovrestal.daxo\\shell\\open\\command" "" "\"$dir\\Ovrestal.exe\" \"%1\""
    expect_value "$uninstall" DisplayName "Ovrestal"
    expect_value "$uninstall" QuietUninstallString "\"$dir\\Uninstall.exe\" /$mode /S"
    # The shell finds the program for a .daxo file through the association (wine's shell
    # reads the machine's classes only, so the user's are checked in the registry alone).
    if [ "$mode" = AllUsers ]; then
        local found
        found=$(wine cmd.exe /c assoc .daxo 2>/dev/null | tr -d '\r') || true
        [ "$found" = ".daxo=Ovrestal.daxo" ] || fail "$mode: assoc says '$found'"
    fi

    echo "-- uninstall for $mode"
    wine "$unixDir/Uninstall.exe" /S "/$mode"
    wine wineserver -w
    after=$(snapshot)
    if [ "$before" != "$after" ]; then
        fail "$mode: the uninstaller left something:"
        diff <(echo "$before") <(echo "$after") || true
    fi
}

folder() {
    local path
    path=$(wine cmd.exe /c echo "%$1%" | tr -d '\r')
    [ -n "$path" ] && [ "$path" != "%$1%" ] || { echo "FAIL: wine names no folder %$1%" >&2; exit 1; }
    echo "$path"
}
# Both asked once, before any install: under wine 10, a program started as an uninstaller's
# session ends may find no server to talk to, and print nothing.
apps=$(folder APPDATA)
data=$(folder ProgramData)
check_mode CurrentUser HKCU "$apps\Microsoft\Windows\Start Menu\Programs"
check_mode AllUsers HKLM "$data\Microsoft\Windows\Start Menu\Programs"
leaked=$(find "$HOME" -type f)
[ -z "$leaked" ] || fail "the install reached the Linux desktop: $leaked"
[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "installer: all checks passed"
