#include "caretmotion.h"

#include "wordrules.h"

#include <algorithm>

CaretPlace CaretAfter(Command move, bool select, const CaretPlace& from, const TextStore& store,
                      const TextLayout& layout)
{
    const std::size_t caret = from.caret;
    const std::size_t selFrom = std::min(from.anchor, caret), selTo = std::max(from.anchor, caret);
    const bool selected = selFrom != selTo;
    CaretPlace to = from;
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
    case Command::Up: {
        // The column aimed at stays through a run of these.
        to.wantedX = from.wantedX < 0 ? layout.XOf(caret) : from.wantedX;
        TextLayout::Row row = layout.RowAt(caret);
        const bool down = move == Command::Down;
        if (!(down ? layout.NextRow(row) : layout.PreviousRow(row))) {
            // On the first row (the last), Shift+Up (Shift+Down) selects to the start
            // (the end) of the text; Up (Down) changes nothing, the selection neither.
            if (!select)
                return from;
            pos = down ? store.Size() : 0;
            to.wantedX = -1;
            break;
        }
        pos = layout.PositionInRow(row, to.wantedX);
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
    // Not moves of the caret alone: the page keys move with the view.
    case Command::None:
    case Command::PageDown:
    case Command::PageUp:
    case Command::Copy:
    case Command::SelectAll:
    case Command::Undo:
    case Command::Redo:
    case Command::Cut:
    case Command::Paste:
    case Command::Delete:
    case Command::Backspace:
    case Command::DeleteWordRight:
    case Command::DeleteWordLeft:
    case Command::Return:
    case Command::Tab:
    case Command::Type:
    case Command::Count:
        break;
    }
    if (!select)
        to.anchor = pos;
    return to;
}
