#pragma once

#include "ansistring.h"
#include "keycommands.h"
#include "textlayout.h"
#include "textstore.h"
#include "undohistory.h"

#include <cstddef>
#include <string_view>
#include <utility>

// The memo's controller: the caret, the selection, and the commands that move them or
// change the text, over the document (the store and its undo steps) and its rows. It
// needs no widget: what a change means on screen (the view kept, the caret shown, a
// screen reader told) is its view's, which it tells through `View`.
class MemoController
{
public:
    class View
    {
    public:
        // [pos, pos + removed) is about to change; it has changed into `inserted` bytes
        // (keepStart: ends of a double-clicked word or a triple-clicked line at `pos`
        // stay before what is inserted).
        virtual void TextChanging(std::size_t pos, std::size_t removed) = 0;
        virtual void TextChanged(std::size_t pos, std::size_t removed, std::size_t inserted,
                                 bool keepStart) = 0;
        // The caret or the anchor was set: `moved` when the caret's place changed, `show`
        // when it is to come into view.
        virtual void CaretSet(bool moved, bool show) = 0;

    protected:
        ~View() = default;
    };

    MemoController(View& view, const Typesetter& typesetter)
        : view_(view), layout_(store_, typesetter)
    {}

    TextStore& Store() { return store_; }
    const TextStore& Store() const { return store_; }
    TextLayout& Layout() { return layout_; }
    const TextLayout& Layout() const { return layout_; }

    // The whole text, replaced: no undo across it, unmodified, the caret at the start.
    void Assign(AnsiString text);
    void Assign(ReadBuffer text);

    bool IsModified() const { return history_.IsModified(); }
    void SetModified(bool modified) { history_.SetModified(modified); }
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }

    std::size_t Caret() const { return caret_; }
    std::size_t Anchor() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    // The selection's start and end, in the order of the text.
    std::pair<std::size_t, std::size_t> SelectionRange() const
    {
        return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
    }
    AnsiString SelectedText() const;
    // Where up and down aim (from the text's left edge); negative when not yet set.
    double WantedX() const { return wantedX_; }
    void SetWantedX(double x) { wantedX_ = x; }

    // The caret to `pos`, the anchor with it unless `select`; shown.
    void MoveCaret(std::size_t pos, bool select, bool keepX = false);
    // The anchor and the caret as given (none between a CR and its LF); shown.
    void Select(std::size_t anchor, std::size_t caret);
    // Both ends moved off the middle of a CR LF first.
    void SetSelection(std::size_t anchor, std::size_t caret);
    // Set where the view stays, as Ctrl+A and a double-click set it in Qt's own editors.
    void SelectInView(std::size_t anchor, std::size_t caret);
    // A caret move of the key table's (page keys aside, which move with the view).
    void Move(Command move, bool select);

    // A key's edit (Delete, Backspace, the word deletes, Return, Tab, typing `text`);
    // false for a command that is not one.
    bool EditByKey(Command command, std::u16string_view text);
    // [from, to) becomes the bytes, as one undoable step; the caret after them.
    void Change(std::size_t from, std::size_t to, std::string_view bytes,
                UndoHistory::Origin origin);
    // Text as typed or pasted: characters the code page lacks become "?", every kind of
    // line break CR LF; [from, to) in either order, off the middle of a CR LF.
    void ReplaceText(std::size_t from, std::size_t to, std::u16string_view text,
                     UndoHistory::Origin origin = UndoHistory::Origin::Other);
    void DeleteSelection();
    // The selection dragged to `pos` and dropped there.
    void MoveSelection(std::size_t pos);
    void Undo();
    void Redo();

private:
    void Apply(std::size_t pos, std::size_t removed, const TextStore::Pieces& pieces,
               bool keepStart = false);
    // Backspace or Delete of the character [from, to), nothing selected.
    void DeleteChar(std::size_t from, std::size_t to);

    View& view_;
    TextStore store_;
    TextLayout layout_;
    UndoHistory history_;
    std::size_t caret_ = 0, anchor_ = 0;
    double wantedX_ = -1;
};
