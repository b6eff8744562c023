#include "undohistory.h"

void UndoHistory::Clear()
{
    edits_.clear();
    done_ = clean_ = 0;
    open_ = false;
}

void UndoHistory::SetModified(bool modified)
{
    clean_ = modified ? TextStore::npos : done_;
}

void UndoHistory::Record(std::size_t pos, TextStore::Pieces removed, TextStore::Pieces inserted,
                         Kind kind)
{
    Edit* last = done_ != 0 ? &edits_[done_ - 1] : nullptr;
    const bool join = open_ && last && last->kind == kind && kind != Kind::Other &&
                      clean_ != done_ && done_ == edits_.size();
    open_ = true;
    if (join && kind == Kind::Typing && removed.empty() &&
        last->pos + TextStore::SizeOf(last->inserted) == pos) {
        last->inserted.insert(last->inserted.end(), inserted.begin(), inserted.end());
        return;
    }
    if (join && kind == Kind::DeleteBack && last->inserted.empty() && inserted.empty() &&
        pos + TextStore::SizeOf(removed) == last->pos) {
        last->removed.insert(last->removed.begin(), removed.begin(), removed.end());
        last->pos = pos;
        return;
    }
    edits_.resize(done_);
    if (clean_ != TextStore::npos && clean_ > done_)
        clean_ = TextStore::npos;
    edits_.push_back({pos, std::move(removed), std::move(inserted), kind});
    ++done_;
}

const UndoHistory::Edit& UndoHistory::Undo()
{
    open_ = false;
    return edits_[--done_];
}

const UndoHistory::Edit& UndoHistory::Redo()
{
    open_ = false;
    return edits_[done_++];
}
