#include "caretmotion.h"

#include "wordrules.h"

#include <algorithm>

CaretMove CaretAfter(Command move, bool select, const CaretPlace& from, const TextStore& store,
                     const TextLayout& layout, int pageRows)
{
    const std::size_t caret = from.caret;
    const std::size_t selFrom = std::min(from.anchor, caret), selTo = std::max(from.anchor, caret);
    const bool selected = selFrom != selTo;
    CaretMove result{from, 0};
    CaretPlace& to = result.to;
    to.wantedX = -1;
    std::size_t& pos = to.caret;
    switch (move) {
    case Command::Right:
        pos = !select && selected ? selTo : NextChar(store, caret);
        break;
    case Command::Left:
        pos = !select && selected ? selFrom : PreviousChar(store, caret);
        break;
    case Command::WordRight:
        pos = NextWord(store, caret);
        break;
    case Command::WordLeft:
        pos = PreviousWord(store, caret);
        break;
    case Command::Down:
    case Command::Up:
    case Command::PageDown:
    case Command::PageUp: {
        // The column aimed at stays through a run of these.
        to.wantedX = from.wantedX < 0 ? layout.XOf(caret) : from.wantedX;
        TextLayout::Row row = layout.RowAt(caret);
        const bool down = move == Command::Down || move == Command::PageDown;
        const int count = move == Command::Down || move == Command::Up ? 1 : pageRows;
        int moved = 0;
        while (moved < count && (down ? layout.NextRow(row) : layout.PreviousRow(row)))
            ++moved;
        pos = moved == 0 ? caret : layout.PositionInRow(row, to.wantedX);
        if (count > 1)
            result.scrolled = down ? moved : -moved;
        break;
    }
    case Command::RowStart:
        pos = layout.RowStart(layout.RowAt(caret));
        break;
    case Command::RowEnd: {
        // Before the space a row wraps at, so as to stay on it.
        const TextLayout::Row row = layout.RowAt(caret);
        pos = layout.RowEnd(row);
        if (layout.Wraps(row) && pos > layout.RowStart(row) &&
            ClassOf(store.At(pos - 1)) == CharClass::Space)
            --pos;
        break;
    }
    case Command::LineStart:
        pos = layout.LineSpan(caret).first;
        break;
    case Command::LineEnd:
        pos = layout.LineSpan(caret).second;
        break;
    case Command::TextStart:
        pos = 0;
        break;
    case Command::TextEnd:
        pos = store.Size();
        break;
    default:
        break;
    }
    if (!select)
        to.anchor = pos;
    return result;
}
