#!/usr/bin/env bash
# The Windows build's open under wine beside the Linux build's, in one run and one X
# server (Xvfb): each repetition runs both programs (open_file, the order alternating)
# on the same files and gives a ratio per size; the bare EDIT control given the same text
# (edit_settext) is the Windows side's own baseline. Prints the median, minimum and
# maximum ratio of OVRESTAL_BENCH_REPS repetitions (default 7) for each size in
# OVRESTAL_BENCH_SIZES (MiB, default 1,4), and the median
# times.
#
# Then the program against wine's notepad with word wrap on (fWrap = 1 in the prefix), each
# started with the file and driven from outside alike (drive_editor): time from the start
# until the text is shown, peak memory, a key in the middle of the text (the median of 20)
# and the save, OVRESTAL_BENCH_EDITOR_REPS rounds (default 3, the order alternating) of each
# size in OVRESTAL_BENCH_EDITOR_SIZES (KiB, default 256,1024,4096), and the EDIT-based
# program the memo window replaced (EDIT-BASED-EXE) alike, up to its 8 MiB; then the program
# alone with OVRESTAL_BENCH_LARGE_KIB (default 65536), against notepad's time for the largest
# size above.
#   windows-open.sh LINUX-OPEN-FILE WINE-RUN PREFIX WINDOWS-OPEN-FILE EDIT-SETTEXT \
#       OVRESTAL-EXE DRIVE-EDITOR EDIT-BASED-EXE
set -euo pipefail
linux=$1 run=$2 prefix=$3 windows=$4 edit=$5 program=$6 drive=$7 edit_based=$8
reps=${OVRESTAL_BENCH_REPS:-7}
IFS=, read -r -a sizes <<<"${OVRESTAL_BENCH_SIZES:-1,4}"

source "$(dirname "$0")/../scripts/xvfb.sh"
work=$(mktemp -d)
cleanup() {
    "$run" "$prefix" wineserver -k 2>/dev/null || true
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
xvfb_start "$work"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}

# Lines of 20 to 100 bytes: Russian words in Windows-1251, Latin words, numbers and
# punctuation, CR LF breaks; a block repeated to each size.
block=$work/block
for i in $(seq 2000); do
    words=(заказ флекс данные "$i" partner Москва счёт "№$((i * 7))" delivery "итого," ОАО "12.$((i % 60))")
    n=$((3 + i % 10))
    printf '%s ' "${words[@]:0:n}" "${words[@]:i%5:3}"
    printf '\r\n'
done | iconv -f UTF-8 -t CP1251 >"$block"
files=()
for size in "${sizes[@]}"; do
    file=$work/open-$size.daxo
    : >"$file"
    while [ "$(stat -c %s "$file")" -lt $((size << 20)) ]; do cat "$block" >>"$file"; done
    truncate -s $((size << 20)) "$file"
    files+=("$file")
done
winfiles=()
for file in "${files[@]}"; do winfiles+=("Z:${file//\//\\}"); done

side() { # linux|windows|edit [FIRST-ONLY] -> one line of milliseconds per file
    local count=${#files[@]}
    [ -n "${2:-}" ] && count=1
    case $1 in
    linux) "$linux" "${files[@]:0:count}" ;;
    windows) "$run" "$prefix" "$windows" "${winfiles[@]:0:count}" ;;
    edit) "$run" "$prefix" "$edit" "${winfiles[@]:0:count}" ;;
    esac | tr -d '\r' | awk '{ print $2 }'
}
# The warm-up (page cache, wine's server and libraries) with the smallest file alone.
for who in linux windows edit; do side "$who" first >/dev/null; done

: >"$work/times"
for rep in $(seq "$reps"); do
    order=(linux windows edit)
    [ $((rep % 2)) -eq 0 ] && order=(edit windows linux)
    for who in "${order[@]}"; do
        i=0
        while read -r ms; do
            echo "$who ${sizes[i]} $rep $ms" >>"$work/times"
            i=$((i + 1))
        done < <(side "$who")
    done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "nproc: $(nproc)"
printf '%-44s %5s %8s %8s %8s %12s %12s\n' "figure" "MiB" "median" "min" "max" "candidate" "baseline"
for size in "${sizes[@]}"; do
    for pair in "windows linux Windows open under wine / Linux open" \
        "windows edit Windows open / bare EDIT SetWindowTextW"; do
        read -r candidate baseline label <<<"$pair"
        ratios=$(awk -v c="$candidate" -v b="$baseline" -v s="$size" '
            $2 == s && $1 == c { ct[$3] = $4 } $2 == s && $1 == b { bt[$3] = $4 }
            END { for (r in ct) if (r in bt) printf "%.3f\n", ct[r] / bt[r] }' "$work/times")
        cms=$(awk -v c="$candidate" -v s="$size" '$1 == c && $2 == s { print $4 }' "$work/times" | median)
        bms=$(awk -v b="$baseline" -v s="$size" '$1 == b && $2 == s { print $4 }' "$work/times" | median)
        printf '%-44s %5s %8.2f %8.2f %8.2f %9.1f ms %9.1f ms\n' "$label" "$size" \
            "$(median <<<"$ratios")" "$(sort -g <<<"$ratios" | head -1)" \
            "$(sort -g <<<"$ratios" | tail -1)" "$cms" "$bms"
    done
done

# The program against notepad with word wrap on.
"$run" "$prefix" reg add 'HKCU\Software\Microsoft\Notepad' /v fWrap /t REG_DWORD /d 1 /f >/dev/null 2>&1
reps=${OVRESTAL_BENCH_EDITOR_REPS:-3}
IFS=, read -r -a kibs <<<"${OVRESTAL_BENCH_EDITOR_SIZES:-256,1024,4096}"
winprogram="Z:${program//\//\\}"
winedit="Z:${edit_based//\//\\}"
large=${OVRESTAL_BENCH_LARGE_KIB:-65536}
: >"$work/rounds"
for kib in "${kibs[@]}" "$large"; do
    master=$work/editor-$kib.daxo
    : >"$master"
    while [ "$(stat -c %s "$master")" -lt $((kib << 10)) ]; do cat "$block" >>"$master"; done
    truncate -s $((kib << 10)) "$master"
    for rep in $(seq "$reps"); do
        order=(ovrestal notepad edit)
        [ $((rep % 2)) -eq 0 ] && order=(edit notepad ovrestal)
        [ "$kib" = "$large" ] && order=(ovrestal)
        for who in "${order[@]}"; do
            [ "$who" = edit ] && [ "$kib" -gt 8192 ] && continue # over its capacity
            file=$work/$who.daxo
            cp "$master" "$file"
            exe=notepad.exe kind=$who
            [ "$who" = ovrestal ] && exe=$winprogram
            [ "$who" = edit ] && exe=$winedit kind=ovrestal
            line=$("$run" "$prefix" "$drive" "$kind" "$exe" "Z:${file//\//\\}" 2>/dev/null | tr -d '\r')
            cmp -s "$master" "$file" || { echo "$who changed the text of $kib KiB" >&2; exit 1; }
            echo "$who $kib $rep $line" >>"$work/rounds"
        done
    done
done
# Fields of a round: who kib rep open MS memory KIB key MS save MS width PX
# One table of ratios per baseline, each round's candidate against the same round's baseline.
for baseline in notepad edit; do
    echo
    title="Ovrestal.exe / notepad, word wrap"
    [ "$baseline" = edit ] && title="Ovrestal.exe / the EDIT-based one"
    printf '%-36s %5s %8s %8s %8s %12s %12s\n' "$title" "KiB" "median" "min" "max" "candidate" "baseline"
    for kib in "${kibs[@]}"; do
        [ "$baseline" = edit ] && [ "$kib" -gt 8192 ] && continue
        for figure in "open 5 ms" "memory 7 KiB" "key 9 ms" "save 11 ms"; do
            read -r name field unit <<<"$figure"
            ratios=$(awk -v k="$kib" -v f="$field" -v b="$baseline" '$2 == k && $1 == "ovrestal" { c[$3] = $f }
                $2 == k && $1 == b { v[$3] = $f }
                END { for (r in c) if (r in v && v[r] > 0) printf "%.3f\n", c[r] / v[r] }' "$work/rounds")
            cv=$(awk -v k="$kib" -v f="$field" '$1 == "ovrestal" && $2 == k { print $f }' "$work/rounds" | median)
            bv=$(awk -v k="$kib" -v f="$field" -v b="$baseline" '$1 == b && $2 == k { print $f }' "$work/rounds" | median)
            printf '%-36s %5s %8.2f %8.2f %8.2f %9.1f %-2s %9.1f %-2s\n' "$name" "$kib" \
                "$(median <<<"$ratios")" "$(sort -g <<<"$ratios" | head -1)" \
                "$(sort -g <<<"$ratios" | tail -1)" "$cv" "$unit" "$bv" "$unit"
        done
    done
done
# The large file against notepad's largest above: open and a key, medians.
largest=${kibs[-1]}
lv=$(awk -v k="$large" '$1 == "ovrestal" && $2 == k { print $5 }' "$work/rounds" | median)
lk=$(awk -v k="$large" '$1 == "ovrestal" && $2 == k { print $9 }' "$work/rounds" | median)
nv=$(awk -v k="$largest" '$1 == "notepad" && $2 == k { print $5 }' "$work/rounds" | median)
echo
printf 'Ovrestal.exe, %s KiB: open %.1f ms (%.3f of notepad'"'"'s for %s KiB), a key %.2f ms\n' \
    "$large" "$lv" "$(awk -v a="$lv" -v b="$nv" 'BEGIN { print (b > 0 ? a / b : 0) }')" "$largest" "$lk"
awk '$1 == "ovrestal" { m = $13 } $1 == "notepad" { n = $13 } END {
    printf "edit control width: Ovrestal.exe %s px, notepad %s px\n", m, n }' "$work/rounds"
