#pragma once

#include "textstore.h"

#include <cstddef>
#include <vector>

// The steps an undo takes back, as pieces of the store (never copies of the text), and
// which of them the text was last saved at.
class UndoHistory
{
public:
    enum class Kind
    {
        Other,
        Typing,    // a run of typed characters is undone at once,
        DeleteBack // and so is a run of Backspace; each Delete is a step of its own
    };
    // One undoable change: [pos, pos + size of removed) became the inserted pieces.
    struct Edit
    {
        std::size_t pos = 0;
        TextStore::Pieces removed, inserted;
        Kind kind = Kind::Other;
    };

    // No steps; the text as it is counts as unmodified.
    void Clear();

    bool IsModified() const { return clean_ != done_; }
    void SetModified(bool modified);

    // A change of [pos, pos + size of removed): it joins the last step when both are of
    // one run (typing on at its end, Backspace on at its start) and nothing came between
    // them; else it is a step of its own, and the steps undone before it are gone.
    void Record(std::size_t pos, TextStore::Pieces removed, TextStore::Pieces inserted, Kind kind);
    // The next change starts a step of its own (the caret moved, say).
    void Seal() { open_ = false; }

    bool CanUndo() const { return done_ != 0; }
    bool CanRedo() const { return done_ < edits_.size(); }
    // The step to take back (to do again); the caller applies it to the store.
    const Edit& Undo();
    const Edit& Redo();

private:
    std::vector<Edit> edits_;
    std::size_t done_ = 0;  // edits applied; the rest are for redo
    std::size_t clean_ = 0; // done_ when last unmodified, npos when never again
    bool open_ = false;     // the last step may take the next change of its kind
};
