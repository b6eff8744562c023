#include "undohistory.h"

namespace {

// Whether b's bytes come right after a's in the same buffer.
bool Follows(const TextStore::Piece& a, const TextStore::Piece& b)
{
    return a.added == b.added && a.start + a.size == b.start;
}

// Whether typing may join the step: its last change inserted text that does not end in
// a line break.
bool TakesTyping(const UndoHistory::Edit& edit, const TextStore& store)
{
    if (edit.inserted.empty() || edit.kind == UndoHistory::Kind::Delete)
        return false;
    const TextStore::Piece& last = edit.inserted.back();
    return last.size != 0 && store.ByteOf(last, last.size - 1) != '\n';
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

void UndoHistory::Record(std::size_t pos, TextStore::Pieces removed, TextStore::Pieces inserted,
                         Kind kind, const TextStore& store, bool removedBackward)
{
    edits_.resize(done_);
    if (clean_ != TextStore::npos && clean_ > done_)
        clean_ = TextStore::npos;
    Edit* last = done_ != 0 && clean_ != done_ ? &edits_[done_ - 1] : nullptr;
    if (last && kind == Kind::Typing && removed.empty() && !inserted.empty() &&
        TakesTyping(*last, store) && last->pos + TextStore::SizeOf(last->inserted) == pos &&
        Follows(last->inserted.back(), inserted.front())) {
        last->inserted.insert(last->inserted.end(), inserted.begin(), inserted.end());
        return;
    }
    if (last && kind == Kind::Delete && last->kind == Kind::Delete && inserted.empty() &&
        !removed.empty() && !last->removed.empty()) {
        if (last->pos == pos && Follows(last->removed.back(), removed.front())) {
            last->removed.insert(last->removed.end(), removed.begin(), removed.end());
            return;
        }
        if (pos + TextStore::SizeOf(removed) == last->pos &&
            Follows(removed.back(), last->removed.front())) {
            last->removed.insert(last->removed.begin(), removed.begin(), removed.end());
            last->pos = pos;
            return;
        }
    }
    edits_.push_back({pos, std::move(removed), std::move(inserted), kind, removedBackward});
    ++done_;
}

const UndoHistory::Edit& UndoHistory::Undo()
{
    return edits_[--done_];
}

const UndoHistory::Edit& UndoHistory::Redo()
{
    return edits_[done_++];
}
