# What both screenshot scripts share, sourced after they have found the program: a folder of
# their own removed at exit with every process they started (and whatever `before_cleanup`
# adds), a sample DAXO file, and an X server of its own on a free display.

work=$(mktemp -d "${TMPDIR:-/tmp}/ovrestal-shot.XXXXXX")
pids=()
cleanup() {
    if declare -F before_cleanup >/dev/null; then before_cleanup; fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A sample as the files come: Windows-1251 bytes, CR LF line breaks.
sample=$work/flex.daxo
printf '%s\r\n' 'Флекс №7: синий, ширина 1,6 м' 'Поставщик: ООО «Северный склад»' \
    'Дата поставки: 14.03.2024' 'Остаток: 42 м, ряд 5' | iconv -f UTF-8 -t CP1251 >"$sample"

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
