#pragma once

#include "textstore.h"

#include <cstddef>
#include <vector>

// The steps an undo takes back, as pieces of the store (never copies of the text), and
// which of them the text was last saved at.
class UndoHistory
{
public:
    // How a change came, which decides what it joins, as Qt's text document decides
    // it: a character typed with nothing selected joins the step before when it goes on
    // right after that step's last inserted text (a run of typing, or typing just after
    // a paste); Backspace and Delete of one character (not a line break), nothing
    // selected, join a step of them next to it. Joined bytes also lie one after another
    // in the store's buffers; a caret move between does not matter.
    enum class Origin
    {
        Other,  // a step of its own (a selection replaced, a paste, a line break, ...)
        Typing, // one character typed, nothing selected
        Delete, // one character deleted by Backspace or Delete, nothing selected
        Paste,  // text pasted or dropped in: joins as Other, but undone it places the caret
                // as Qt does
        Drag    // the selection dragged elsewhere in the text: joins as Other; undone, the
                // caret goes where it was dropped
    };
    // One undoable change: [pos, pos + size of removed) became the inserted pieces.
    struct Step
    {
        std::size_t pos = 0;
        TextStore::Pieces removed, inserted;
        Origin origin = Origin::Other;
        // The removed text was selected back from its end: undone, a place at its start
        // stays before it, as Qt's cursors stay; else such a place goes after it.
        bool removedBackward = false;
        // Of a move: how many bytes the moved text went past, and whether it went back.
        std::size_t passed = 0;
        bool movedBack = false;
    };

    // No steps; the text as it is counts as unmodified.
    void Clear();

    bool IsModified() const { return clean_ != done_; }
    void SetModified(bool modified);

    // A change: the steps undone before it are gone, and it joins the last step by the
    // rules of its origin while the text counts as modified; else it is a step of its own.
    // Typing joins at any of the step's inserted pieces it goes on from (a moved text is
    // not the last of them when it moved back).
    void Record(Step edit, const TextStore& store);

    bool CanUndo() const { return done_ != 0; }
    bool CanRedo() const { return done_ < edits_.size(); }
    // The step to take back (to do again); the caller applies it to the store.
    const Step& Undo();
    const Step& Redo();

private:
    std::vector<Step> edits_;
    std::size_t done_ = 0;  // edits applied; the rest are for redo
    std::size_t clean_ = 0; // done_ when last unmodified, npos when never again
};
