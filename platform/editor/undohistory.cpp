/*
 * Groups edits into undo steps and moves back and forth over them. Steps below done_ are applied,
 * the rest wait for redo. Record drops that rest, then merges the change into the last step or
 * appends it; Undo and Redo only move done_ and hand out the step.
 */
#include "undohistory.h"

#include <optional>

namespace {

// Whether b's bytes come right after a's in the same buffer.
bool Follows(const TextStore::Piece& a, const TextStore::Piece& b)
{
    return a.added == b.added && a.start + a.size == b.start;
}

// Where typed bytes at `pos` join the step: after the inserted piece that ends there, whose
// bytes they follow, that does not end in a line break; none when they do not join.
std::optional<std::size_t> TypingJoins(const UndoHistory::Step& edit, std::size_t pos,
                                       const TextStore::Piece& typed, const TextStore& store)
{
    if (edit.origin == UndoHistory::Origin::Delete || pos < edit.pos)
        return std::nullopt;
    std::size_t end = edit.pos;
    // The end of each inserted piece in the text: with pos 10 and sizes 3 and 4, end is 13, then
    // 17. Typing at 13 gives 1, the index to insert at.
    for (std::size_t i = 0; i < edit.inserted.size(); ++i) {
        const TextStore::Piece& piece = edit.inserted[i];
        end += piece.size;
        if (end == pos && piece.size != 0 && Follows(piece, typed))
            return store.ByteOf(piece, piece.size - 1) != '\n' ? std::optional(i + 1)
                                                               : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

void UndoHistory::Clear()
{
    edits_.clear();
    done_ = clean_ = 0;
}

void UndoHistory::SetModified(bool modified)
{
    clean_ = modified ? TextStore::npos : done_;
}

void UndoHistory::Record(Step edit, const TextStore& store)
{
    edits_.resize(done_);
    // The unmodified state was among the dropped steps. With clean_ 5 and done_ 3, two new steps
    // would bring done_ to 5 and pass for unmodified.
    if (clean_ != TextStore::npos && clean_ > done_)
        clean_ = TextStore::npos;
    // Joining leaves done_ as it is, so a join made at clean_ would keep the text counted as
    // unmodified.
    Step* last = done_ != 0 && clean_ != done_ ? &edits_[done_ - 1] : nullptr;
    const std::size_t pos = edit.pos;
    const TextStore::Pieces &removed = edit.removed, &inserted = edit.inserted;
    if (last && edit.origin == Origin::Typing && removed.empty() && !inserted.empty()) {
        if (const auto at = TypingJoins(*last, pos, inserted.front(), store)) {
            last->inserted.insert(last->inserted.begin() + static_cast<std::ptrdiff_t>(*at),
                                  inserted.begin(), inserted.end());
            return;
        }
    }
    if (last && edit.origin == Origin::Delete && last->origin == Origin::Delete &&
        inserted.empty() && !removed.empty() && !last->removed.empty()) {
        if (last->pos == pos && Follows(last->removed.back(), removed.front())) {
            last->removed.insert(last->removed.end(), removed.begin(), removed.end());
            return;
        }
        // Backspace: one byte removed at 7 ends at the last step's 8, so its pieces go in front
        // and the step starts at 7.
        if (pos + TextStore::SizeOf(removed) == last->pos &&
            Follows(removed.back(), last->removed.front())) {
            last->removed.insert(last->removed.begin(), removed.begin(), removed.end());
            last->pos = pos;
            return;
        }
    }
    edits_.push_back(std::move(edit));
    ++done_;
}

const UndoHistory::Step& UndoHistory::Undo()
{
    // CanUndo() must hold. The reference lasts until the next Record or Clear.
    return edits_[--done_];
}

const UndoHistory::Step& UndoHistory::Redo()
{
    return edits_[done_++];
}
