#!/usr/bin/env bash
# cmake --install of BUILD into a fresh prefix, as a user installs into ~/.local: once it
# ends, a .daxo file there is of the type application/x-daxo, opened by this program. Then
# its way back, the uninstall target: no file of the install is left, and the databases no
# longer know the type or the program.
# Usage: check-install.sh BUILD
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ovrestal-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/home/.local
env -u DESTDIR cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }
printf 'line\r\n' >"$work/some.daxo"
desktop=(env -i PATH="$PATH" HOME="$work/home" XDG_CURRENT_DESKTOP=GNOME
    XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS=/usr/share)
failures=0
type=$("${desktop[@]}" xdg-mime query filetype "$work/some.daxo")
[ "$type" = application/x-daxo ] || { echo "FAIL: a .daxo file is of the type '$type'" >&2; failures=1; }
handler=$("${desktop[@]}" xdg-mime query default application/x-daxo)
[ "$handler" = org.ovrestal.Ovrestal.desktop ] ||
    { echo "FAIL: '$handler' opens .daxo files" >&2; failures=1; }
[ "$failures" -eq 0 ] && echo "install: a .daxo file opens in Ovrestal"

cmake --build "$build" --target uninstall >"$work/log" 2>&1 ||
    { cat "$work/log" >&2; echo "FAIL: the uninstall failed" >&2; exit 1; }
# What the databases' own updates write stays, as after removing a package.
left=$(cd "$prefix" && find . -type f ! -path './share/mime/*' ! -name mimeinfo.cache | sort)
[ -z "$left" ] || { echo "FAIL: the uninstall left $(echo $left)" >&2; failures=1; }
type=$("${desktop[@]}" xdg-mime query filetype "$work/some.daxo")
[ "$type" != application/x-daxo ] ||
    { echo "FAIL: after the uninstall a .daxo file is still of its type" >&2; failures=1; }
handler=$("${desktop[@]}" xdg-mime query default application/x-daxo)
[ -z "$handler" ] || { echo "FAIL: after the uninstall '$handler' opens .daxo files" >&2; failures=1; }
[ "$failures" -eq 0 ] && echo "uninstall: nothing of it left, and .daxo files are plain text again"
exit "$failures"
