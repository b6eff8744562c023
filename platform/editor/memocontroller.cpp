#include "memocontroller.h"

#include "caretmotion.h"
#include "codepage.h"
#include "textfile.h"
#include "wordrules.h"

#include <algorithm>

void MemoController::Assign(AnsiString text)
{
    store_.Assign(std::move(text));
    layout_.Reset();
    history_.Clear();
    caret_ = anchor_ = 0;
    wantedX_ = -1;
}

void MemoController::Assign(ReadBuffer text)
{
    store_.Assign(std::move(text));
    layout_.Reset();
    history_.Clear();
    caret_ = anchor_ = 0;
    wantedX_ = -1;
}

AnsiString MemoController::SelectedText() const
{
    const auto [from, to] = SelectionRange();
    return store_.Text(from, to - from);
}

// --- the caret ---------------------------------------------------------------------

void MemoController::MoveCaret(std::size_t pos, bool select, bool keepX)
{
    const bool moved = pos != caret_;
    caret_ = pos;
    if (!select)
        anchor_ = pos;
    if (!keepX)
        wantedX_ = -1;
    view_.CaretSet(moved, true);
}

void MemoController::Select(std::size_t anchor, std::size_t caret)
{
    anchor_ = anchor;
    MoveCaret(caret, true);
}

void MemoController::SetSelection(std::size_t anchor, std::size_t caret)
{
    Select(FixPosition(store_, anchor), FixPosition(store_, caret));
}

void MemoController::SelectInView(std::size_t anchor, std::size_t caret)
{
    const bool moved = caret != caret_;
    anchor_ = anchor;
    caret_ = caret;
    wantedX_ = -1;
    view_.CaretSet(moved, false);
}

void MemoController::Move(Command move, bool select)
{
    const CaretPlace to = CaretAfter(move, select, {caret_, anchor_, wantedX_}, store_, layout_);
    wantedX_ = to.wantedX;
    anchor_ = to.anchor;
    MoveCaret(to.caret, true, true);
}

// --- editing -----------------------------------------------------------------------

bool MemoController::EditByKey(Command command, std::u16string_view text)
{
    const auto [from, to] = SelectionRange();
    switch (command) {
    case Command::Delete:
        if (HasSelection())
            DeleteSelection();
        else if (caret_ < store_.Size())
            DeleteChar(caret_, NextChar(store_, caret_));
        wantedX_ = -1; // up and down aim from here on, deleted or not, as in Qt's editors
        return true;
    case Command::Backspace:
        if (HasSelection())
            DeleteSelection();
        else if (caret_ > 0)
            DeleteChar(PreviousChar(store_, caret_), caret_);
        wantedX_ = -1;
        return true;
    // Qt's editors select the word and delete the selection.
    case Command::DeleteWordRight:
        Change(from, HasSelection() ? to : NextWord(store_, caret_), {},
               UndoHistory::Origin::Other);
        wantedX_ = -1;
        return true;
    case Command::DeleteWordLeft:
        Change(HasSelection() ? from : PreviousWord(store_, caret_), to, {},
               UndoHistory::Origin::Other);
        wantedX_ = -1;
        return true;
    case Command::Return:
        Change(from, to, "\r\n", UndoHistory::Origin::Other);
        return true;
    case Command::Tab:
        Change(from, to, "\t", UndoHistory::Origin::Typing);
        return true;
    case Command::Type:
        Change(from, to, Utf16ToAnsi(KeepToCodePage(text)), UndoHistory::Origin::Typing);
        return true;
    // The moves, the view's commands (the clipboard, undo) and none.
    case Command::None:
    case Command::Right:
    case Command::Left:
    case Command::WordRight:
    case Command::WordLeft:
    case Command::Down:
    case Command::Up:
    case Command::PageDown:
    case Command::PageUp:
    case Command::RowStart:
    case Command::RowEnd:
    case Command::LineStart:
    case Command::LineEnd:
    case Command::TextStart:
    case Command::TextEnd:
    case Command::Copy:
    case Command::SelectAll:
    case Command::Undo:
    case Command::Redo:
    case Command::Cut:
    case Command::Paste:
    case Command::Count:
        break;
    }
    return false;
}

void MemoController::Apply(std::size_t pos, std::size_t removed, const TextStore::Pieces& pieces,
                           bool keepStart)
{
    view_.TextChanging(pos, removed);
    // A line break gone or come reaches beyond the line; CR and LF come in pairs.
    const auto breakIn = [this](std::size_t from, std::size_t count) {
        return count != 0 && store_.Find(from, '\r', count) != TextStore::npos;
    };
    const bool breakRemoved = breakIn(pos, removed);
    store_.Replace(pos, removed, pieces);
    const std::size_t inserted = TextStore::SizeOf(pieces);
    layout_.Replaced(pos, removed, inserted, breakRemoved || breakIn(pos, inserted));
    view_.TextChanged(pos, removed, inserted, keepStart);
}

void MemoController::Change(std::size_t from, std::size_t to, std::string_view bytes,
                            UndoHistory::Origin origin)
{
    if (from == to && bytes.empty())
        return;
    const TextStore::Pieces inserted = store_.Add(bytes);
    history_.Record({.pos = from,
                     .removed = store_.Slice(from, to - from),
                     .inserted = inserted,
                     .origin = origin,
                     .removedBackward = from != to && caret_ < anchor_},
                    store_);
    Apply(from, to - from, inserted);
    MoveCaret(from + bytes.size(), false);
}

void MemoController::DeleteChar(std::size_t from, std::size_t to)
{
    // A line break deleted is a step of its own.
    Change(from, to, {}, to - from == 1 ? UndoHistory::Origin::Delete : UndoHistory::Origin::Other);
}

void MemoController::ReplaceText(std::size_t from, std::size_t to, std::u16string_view text,
                                 UndoHistory::Origin origin)
{
    std::u16string units(text);
    std::replace(units.begin(), units.end(), u'\u2029', u'\n'); // a paragraph separator
    AnsiString bytes = Utf16ToAnsi(KeepToCodePage(units));
    if (!FollowsReadingRules(bytes))
        bytes = ApplyReadingRules(bytes);
    from = FixPosition(store_, from);
    to = FixPosition(store_, to);
    Change(std::min(from, to), std::max(from, to), bytes, origin);
}

void MemoController::DeleteSelection()
{
    const auto [from, to] = SelectionRange();
    Change(from, to, {}, UndoHistory::Origin::Other);
}

void MemoController::MoveSelection(std::size_t pos)
{
    const auto [from, to] = SelectionRange();
    if (pos >= from && pos <= to) {
        // Dropped on itself: nothing moves, and the selection ends.
        MoveCaret(to, false);
        return;
    }
    // One step: the stretch from the selection to the drop, its two parts swapped. The
    // moved text is added anew, so that typing after it joins the step, as in Qt's editors.
    const std::size_t start = std::min(from, pos), end = std::max(to, pos);
    TextStore::Pieces inserted = store_.Add(store_.Text(from, to - from));
    const TextStore::Pieces between =
        pos < from ? store_.Slice(pos, from - pos) : store_.Slice(to, pos - to);
    inserted.insert(pos < from ? inserted.end() : inserted.begin(), between.begin(), between.end());
    history_.Record({.pos = start,
                     .removed = store_.Slice(start, end - start),
                     .inserted = inserted,
                     .origin = UndoHistory::Origin::Drag,
                     .passed = TextStore::SizeOf(between),
                     .movedBack = pos < from},
                    store_);
    Apply(start, end - start, inserted);
    MoveCaret(pos < from ? pos + (to - from) : pos, false);
}

void MemoController::Undo()
{
    if (!CanUndo())
        return;
    const UndoHistory::Step& edit = history_.Undo();
    const std::size_t size = TextStore::SizeOf(edit.inserted);
    // Qt's editors put the caret after what comes back; but a paste, nothing replaced, at
    // the very start of the text takes it to the start of the line after the first (the
    // end of a text of one line).
    const bool firstLine =
        edit.origin == UndoHistory::Origin::Paste && edit.pos == 0 && edit.removed.empty();
    Apply(edit.pos, size, edit.removed, edit.removedBackward);
    std::size_t caret = edit.pos + TextStore::SizeOf(edit.removed);
    if (edit.origin == UndoHistory::Origin::Drag && edit.movedBack)
        caret = edit.pos; // where it was dropped, as in Qt's editors
    if (firstLine) {
        const std::size_t lf = store_.Find(0, '\n');
        caret = lf == TextStore::npos ? store_.Size() : lf + 1;
    }
    MoveCaret(caret, false);
}

void MemoController::Redo()
{
    if (!CanRedo())
        return;
    const UndoHistory::Step& edit = history_.Redo();
    Apply(edit.pos, TextStore::SizeOf(edit.removed), edit.inserted);
    // After what was typed or dropped.
    MoveCaret(edit.pos + TextStore::SizeOf(edit.inserted) - (edit.movedBack ? edit.passed : 0),
              false);
}
