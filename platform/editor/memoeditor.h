#pragma once

#include "ansistring.h"
#include "clickunits.h"
#include "keycommands.h"
#include "keydispatch.h"
#include "memoaccessible.h"
#include "memocontroller.h"
#include "qtext.h"
#include "qtparagraph.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QMimeData;

// The memo's editor widget, the view of its controller: 8-bit Windows-1251 text with CR
// LF breaks, held as bytes and shown one screen at a time. Only what is on screen is laid out, and
// a long line in pieces of a few kilobytes, so neither a large file nor a long line costs more than
// the rows shown. Positions are byte offsets; none falls between a CR and its LF.
class MemoEditor : public QAbstractScrollArea, private MemoController::View, private KeyTarget
{
    Q_OBJECT

public:
    explicit MemoEditor(QWidget* parent = nullptr);
    ~MemoEditor() override;

    // The whole text, replaced: no undo across it, unmodified, the caret at the start.
    void SetText(AnsiString text);
    void SetText(ReadBuffer text);
    AnsiString Text() const { return Store().Text(); }
    const TextStore& Store() const { return controller_.Store(); }

    bool IsModified() const { return controller_.IsModified(); }
    void SetModified(bool modified) { controller_.SetModified(modified); }

    void SetWordWrap(bool wrap);
    bool WantReturns = true;
    bool WantTabs = false;
    bool ReadOnly = false;

    std::size_t Caret() const { return controller_.Caret(); }
    std::size_t Anchor() const { return controller_.Anchor(); }
    bool HasSelection() const { return controller_.HasSelection(); }
    // The selection's start and end, in the order of the text.
    std::pair<std::size_t, std::size_t> SelectionRange() const
    {
        return controller_.SelectionRange();
    }
    // Both ends are moved off the middle of a CR LF.
    void SetSelection(std::size_t anchor, std::size_t caret)
    {
        controller_.SetSelection(anchor, caret);
    }
    AnsiString SelectedText() const { return controller_.SelectedText(); }

    // Text as typed or pasted: characters the code page lacks become "?", every kind
    // of line break CR LF. It replaces the selection.
    void InsertText(const QString& text);
    // Replaces [from, to) with the text, as one undoable step.
    void ReplaceText(std::size_t from, std::size_t to, const QString& text,
                     UndoHistory::Origin origin = UndoHistory::Origin::Other)
    {
        controller_.ReplaceText(from, to, Utf16View(text), origin);
    }

    bool CanUndo() const { return controller_.CanUndo(); }
    bool CanRedo() const { return controller_.CanRedo(); }
    void Undo() { controller_.Undo(); }
    void Redo() { controller_.Redo(); }
    void Cut();
    void Copy() const;
    void Paste();
    void DeleteSelection();
    void SelectAll();
    // The menu the right mouse button opens.
    std::unique_ptr<QMenu> CreateContextMenu();

    // In viewport coordinates: the rectangle of the character at `pos` (its cursor
    // position when it is a line end), and the position nearest a point.
    QRect CharacterRect(std::size_t pos) const;
    std::size_t PositionAt(QPoint point) const;
    // Scrolls the least that shows the row holding `pos`.
    void ShowPosition(std::size_t pos);
    // What an input method composes at the caret, shown but not yet text.
    const QString& Preedit() const { return typesetter_.Preedit(); }
    // The word (or run of marks) a double-click at `pos` takes; empty on spaces with
    // no word before them.
    std::pair<std::size_t, std::size_t> WordAt(std::size_t pos) const;
    // The rows laid out on screen as [start, end) positions; a screen reader's lines.
    std::pair<std::size_t, std::size_t> RowAround(std::size_t pos) const;

    // The local file a drop carries (the first, when it carries several), or empty. The
    // editor leaves such a drop to its window, which opens the file.
    static QString DroppedFile(const QMimeData* data);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // A drag held near the top or bottom edge scrolls, sooner the nearer, as in Qt's editors.
    void DragScroll();
    void scrollContentsBy(int, int) override {}

private:
    using Row = TextLayout::Row;

    int TopMargin() const;
    std::size_t PositionInRow(const Row& row, qreal x) const;
    qreal XOf(std::size_t pos) const;
    // A viewport's x across the text, as the layout counts it.
    qreal TextX(qreal x) const;
    // The row's top in viewport coordinates, when it is on screen or just below it.
    bool RowTop(const Row& row, int& y) const;
    // After a double or third click, extends by what it took; false where it stays.
    bool ExtendByUnits(std::size_t pos, qreal x);
    // A viewport point as Qt's editors tell a click's place: from the top of the line the
    // screen begins in (the first line's top margin left out). None when the screen
    // begins past the line's first piece: deep in a long line, summing the rows above
    // would lay out all of it.
    std::optional<QPoint> FromTopLine(QPoint point) const;
    // Whether a click is near enough the double-click before it to be a third click.
    bool NearDoubleClick(QPoint point) const;

    const TextLayout& Layout() const { return controller_.Layout(); }
    TextLayout& Layout() { return controller_.Layout(); }

    // What the controller tells: a change about to come and come, the caret set.
    void TextChanging(std::size_t pos, std::size_t removed) override;
    void TextChanged(std::size_t pos, std::size_t removed, std::size_t inserted,
                     bool keepStart) override;
    void CaretSet(bool moved, bool show) override;

    // Does what a key asks; false when the key is not the editor's.
    bool Execute(const KeyCommand& key, const QString& text);
    // What the keys ask, by kind.
    void PageKey(bool down, bool select) override;
    void MoveKey(Command move, bool select) override;
    void CopyKey() override;
    void SelectAllKey() override;
    void UndoKey() override;
    void RedoKey() override;
    void CutKey() override;
    void PasteKey() override;
    void EditKey(Command edit, std::u16string_view text) override;
    void ScrollRows(int rows);
    // The start of the lowest row the view may begin at; how many rows fit above the end.
    std::size_t MaxTop(int* fitting = nullptr) const;
    // The row start, or the lowest top when it is below that.
    std::size_t ClampTop(std::size_t rowStart) const;
    void SetTop(std::size_t rowStart);
    // Qt's editor keeps the row at the top by its number through a change. The rows
    // before the line the change begins in stay, so the top is counted in rows from
    // there (or from the top's own line, when that comes first): so many rows on, through
    // so many line starts, to a row so far into its line. None when it is too far.
    struct TopRows
    {
        std::size_t from = 0;
        int rows = 0;
    };
    std::optional<TopRows> CountTopRows(std::size_t pos) const;
    // The top at that count again, after the change.
    void RestoreTop(const TopRows& count);
    // The row's top in viewport coordinates, above the screen too. Rows are walked no
    // further than `below` past the top: a row further down is told as there.
    int ScreenTop(const Row& row, int below = std::numeric_limits<int>::max()) const;
    bool InFirstLine(const Row& row) const;
    // Page Down (Up): a screen on, the caret keeping its place on screen.
    void MovePage(bool down, bool select);
    // Whether a click at `point` falls on the input method's composition.
    bool OnPreedit(QPoint point) const;
    void CommitPreedit();
    // The text an input method composes, at the caret, with its cursor and formats.
    void SetPreedit(const QString& text, int cursor,
                    const QList<QTextLayout::FormatRange>& formats);

    // After the store took a whole new text.
    void TextReplaced();
    // Everything is laid out again (the font, the width or the wrapping changed).
    void Relayout();
    // The top of the screen kept on the start of a row.
    void AlignTop();
    void ShowCaret();
    void RestartBlink();
    void SetPrimarySelection() const;
    void DragSelection();
    // The selection's moving end goes to the point (held within the screen).
    void SelectTo(QPoint point);
    // The selection from the double-clicked word on, by words, to `pos` under x.
    void InsertFromMimeData(const QMimeData* source);
    bool TakesDrop(const QMimeData* data) const;

    QtTypesetter typesetter_;
    MemoController controller_{*this, typesetter_};
    // Of the change under way: what a screen reader is told of it, the top's number.
    TextChangeNote changeNote_;
    std::optional<TopRows> changeTop_;
    std::size_t top_ = 0;         // the start of the row at the top of the screen
    bool compoundChange_ = false; // a change of several steps: the caret is shown once, after it
    std::optional<int> pageY_;    // where on screen page keys keep the caret, once set

    QBasicTimer blink_;
    bool caretShown_ = true;
    QBasicTimer tripleClick_;
    QPoint doubleClickAt_;           // in the viewport
    std::size_t doubleClickTop_ = 0; // the top of the screen then
    std::optional<QPoint> doubleClickFromLine_;
    std::optional<QPoint> dragFrom_;    // pressed on the selection, not yet dragged
    std::optional<std::size_t> dropAt_; // where a drag over the memo would drop
    QBasicTimer autoScroll_;            // a selection held past an edge
    QPoint selectAt_;
    QBasicTimer dragScroll_; // a drag held near the top or the bottom edge
    QPoint dragAt_;
    int wheel_ = 0; // wheel turns not yet a whole row
    ClickUnits clickUnits_;
};
