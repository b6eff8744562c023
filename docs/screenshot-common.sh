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

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb.sh"
xvfb_start "$work" 800x600x24
pids+=("$XVFB_PID")
