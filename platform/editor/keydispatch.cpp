/*
 * Turns a key's command into a single call on the KeyTarget, or none, and reports which by its
 * result.
 */
#include "keydispatch.h"

bool DispatchKey(const KeyCommand& key, std::u16string_view text, KeyTarget& target)
{
    const Command command = key.command;
    switch (command) {
    case Command::None:
    case Command::Count:
        return false;
    case Command::PageDown:
    case Command::PageUp:
        // One call serves both keys: PageUp arrives as down == false.
        target.PageKey(command == Command::PageDown, key.select);
        break;
    case Command::Right:
    case Command::Left:
    case Command::WordRight:
    case Command::WordLeft:
    case Command::Down:
    case Command::Up:
    case Command::RowStart:
    case Command::RowEnd:
    case Command::LineStart:
    case Command::LineEnd:
    case Command::TextStart:
    case Command::TextEnd:
        target.MoveKey(command, key.select);
        break;
    case Command::Copy:
        target.CopyKey();
        break;
    case Command::SelectAll:
        target.SelectAllKey();
        break;
    case Command::Undo:
        target.UndoKey();
        break;
    case Command::Redo:
        target.RedoKey();
        break;
    case Command::Cut:
        target.CutKey();
        break;
    case Command::Paste:
        target.PasteKey();
        break;
    case Command::Delete:
    case Command::Backspace:
    case Command::DeleteWordRight:
    case Command::DeleteWordLeft:
    case Command::Return:
    case Command::Tab:
    case Command::Type:
        // The text goes along with each edit, but MemoController::EditByKey reads it only for
        // Type; Return and Tab insert bytes of their own.
        target.EditKey(command, text);
        break;
    }
    // True means the command was handed over, not that anything changed: the target's methods
    // return nothing to tell.
    return true;
}
