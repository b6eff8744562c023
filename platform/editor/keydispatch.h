#pragma once

#include "keycommands.h"

#include <string_view>

// What a memo does with its keys' commands, by kind; how is each system's memo's.
class KeyTarget
{
public:
    // Page Down (Up), which moves with the view.
    virtual void PageKey(bool down, bool select) = 0;
    virtual void MoveKey(Command move, bool select) = 0;
    virtual void CopyKey() = 0;
    virtual void SelectAllKey() = 0;
    virtual void UndoKey() = 0;
    virtual void RedoKey() = 0;
    virtual void CutKey() = 0;
    virtual void PasteKey() = 0;
    // Delete, Backspace, the word deletes, Return, Tab, typing `text`.
    virtual void EditKey(Command edit, std::u16string_view text) = 0;

protected:
    ~KeyTarget() = default;
};

// The command to the target; false when the key asks for none.
bool DispatchKey(const KeyCommand& key, std::u16string_view text, KeyTarget& target);
