#!/usr/bin/env bash
# Runs a Windows program under wine, in a private prefix made once on first use.
#   wine-run.sh PREFIX PROGRAM [ARGUMENT...]
#   wine-run.sh PREFIX wineserver -k|-w   ends the prefix's server and all it runs, or waits
# The prefix is made quietly (no display needed, no Mono or Gecko asked for) under a lock,
# so tests started at once share one. Wine's menu builder stays off: no shortcut, icon or
# association reaches the machine's desktop (~/.local) from a test. The program keeps the
# caller's display, if any; its exit status is wine's.
# Wine's server makes the folder of its socket in TMPDIR and names it in the prefix: here the
# prefix's own, PREFIX.tmp, so that no test leaves it in /tmp, and every call on the prefix
# (its server's too, through this script) meets the one server. Wine 10 (Debian 13) aborts
# whenever TMPDIR is set (its server: "free(): invalid pointer"): there the folder stays in
# /tmp, where wine puts it.
set -euo pipefail
prefix=$(realpath -m "$1")
shift
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
if [[ $(wine --version 2>/dev/null) =~ ^wine-([0-9]+) ]] && ((BASH_REMATCH[1] >= 10)); then
    unset TMPDIR
else
    export TMPDIR=$prefix.tmp
    mkdir -p "$TMPDIR"
fi
[ "${1:-}" != wineserver ] || exec "$@"

(
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
        rm -rf "$prefix"
        # Made without a display, so that no window of wine's own shows up.
        env -u DISPLAY -u WAYLAND_DISPLAY WINEARCH=win64 wineboot -i >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.ready"
    fi
) 9>"$prefix.lock"

# Debian's wineserver ends the moment its last program does (-p0), and a program started in
# that moment meets a server on its way out ("wine client error:0: recvmsg: Connection reset
# by peer"; one reg.exe in four under wine 10). The prefix's server is started here to stay
# 3 s (wine's own default) after its last program, so that calls one after another meet one
# server; a running one is kept (status 2).
wineserver -p3 2>/dev/null || true
exec wine "$@"
