// The memo under the mouse: clicks, selecting by dragging, the wheel, and drag and drop.
#include "memoeditor.h"

#include "qtext.h"
#include "wordrules.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QUrl>
#include <algorithm>

void MemoEditor::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A click on the composition is the input method's; elsewhere it ends it.
        if (OnPreedit(event->position().toPoint()))
            return;
        CommitPreedit();
    }
    const std::size_t pos = PositionAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        if (tripleClick_.isActive() && NearDoubleClick(event->position().toPoint())) {
            // A third click takes the whole line, the caret's (as in Qt's editors, even
            // when keys moved it since the double-click). Only a line it took is extended
            // by: the empty last line is not.
            tripleClick_.stop();
            const auto [from, to] = clickUnits_.TakeLine(Layout(), Store(), Caret());
            controller_.Select(from, to);
            SetPrimarySelection();
            return;
        }
        const bool shift = event->modifiers() == Qt::ShiftModifier;
        const auto [from, to] = SelectionRange();
        if (!shift && from != to && pos >= from && pos <= to) {
            // Pressed on the selection: it may be dragged away.
            dragFrom_ = event->position().toPoint();
            return;
        }
        if (shift && clickUnits_.Any()) {
            // After a double or third click, Shift+click extends by whole words or lines;
            // the caret comes into view even where the selection stays, as any press in
            // Qt's editors brings it.
            if (!ExtendByUnits(pos, event->position().x()) && !ReadOnly)
                ShowCaret();
            return;
        }
        if (!shift)
            clickUnits_.Clear();
        controller_.MoveCaret(pos, shift);
    } else if (event->button() == Qt::MiddleButton && !ReadOnly) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            controller_.MoveCaret(pos, false);
            InsertFromMimeData(clipboard->mimeData(QClipboard::Selection));
        }
    }
}

bool MemoEditor::NearDoubleClick(QPoint point) const
{
    // Both places told from the top of the line the screen begins in, as Qt's editors
    // tell them; deep in a long line, where that is not summed, the rows above the
    // screen add the same to both while the view stays.
    const std::optional<QPoint> here = FromTopLine(point);
    if (here && doubleClickFromLine_)
        return (*here - *doubleClickFromLine_).manhattanLength() <
               QApplication::startDragDistance();
    return top_ == doubleClickTop_ &&
           (point - doubleClickAt_).manhattanLength() < QApplication::startDragDistance();
}

void MemoEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    QPoint point = event->position().toPoint();
    if (dragFrom_) {
        // Past the distance, as in Qt's editors: at it, still a click.
        if ((point - *dragFrom_).manhattanLength() > QApplication::startDragDistance()) {
            dragFrom_.reset();
            DragSelection();
        }
        return;
    }
    // Held past an edge, the text scrolls on by itself, a row at a time.
    selectAt_ = point;
    if (viewport()->rect().contains(point))
        autoScroll_.stop();
    else if (!autoScroll_.isActive())
        autoScroll_.start(50, this);
    SelectTo(point);
}

void MemoEditor::SelectTo(QPoint point)
{
    // The view stays, though the caret's row is shown in part or not at all, as in Qt's
    // editors: only the scrolling past an edge and the release move it.
    const std::size_t top = top_;
    const std::size_t pos = PositionAt(point);
    if (clickUnits_.Any())
        ExtendByUnits(pos, point.x());
    else
        controller_.MoveCaret(pos, true);
    SetTop(top);
}

bool MemoEditor::ExtendByUnits(std::size_t pos, qreal x)
{
    const auto extended = clickUnits_.ExtendTo(Layout(), Store(), pos, TextX(x));
    if (extended)
        controller_.Select(extended->first, extended->second);
    return extended.has_value();
}

void MemoEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragFrom_) {
        // A click on the selection, not a drag: the caret goes there.
        dragFrom_.reset();
        controller_.MoveCaret(PositionAt(event->position().toPoint()), false);
    }
    if (autoScroll_.isActive()) {
        // Let go past an edge: the view comes to the caret.
        autoScroll_.stop();
        ShowCaret();
    }
    if (event->button() == Qt::LeftButton)
        SetPrimarySelection();
}

void MemoEditor::DragSelection()
{
    auto drag = std::make_unique<QDrag>(this);
    auto data = std::make_unique<QMimeData>();
    data->setText(FromAnsi(SelectedText()).remove(u'\r'));
    drag->setMimeData(data.release());
    const auto [from, to] = SelectionRange();
    const Qt::DropActions actions = ReadOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
    const Qt::DropAction done = drag->exec(actions, Qt::MoveAction);
    // Moved elsewhere: it leaves here. (A move within the memo is the drop's to do.)
    QObject* target = drag->target();
    const bool here = target == this || target == viewport();
    if (done == Qt::MoveAction && !here)
        controller_.Change(from, to, {}, UndoHistory::Origin::Other);
}

void MemoEditor::wheelEvent(QWheelEvent* event)
{
    // With Ctrl or Shift a page a notch, as Qt's editors let their scroll bar take it.
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        int page = 0;
        MaxTop(&page);
        wheel_ = 0;
        ScrollRows(-static_cast<int>(event->angleDelta().y() / 120.0 * std::max(page, 1)));
        event->accept();
        return;
    }
    wheel_ += event->angleDelta().y();
    const int rows = wheel_ / 120 * QApplication::wheelScrollLines();
    wheel_ %= 120;
    if (rows != 0)
        ScrollRows(-rows);
    event->accept();
}

QString MemoEditor::DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

bool MemoEditor::TakesDrop(const QMimeData* data) const
{
    // A file is for the window to open, not text to insert.
    return !ReadOnly && data->hasText() && DroppedFile(data).isEmpty();
}

void MemoEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (!TakesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void MemoEditor::dragMoveEvent(QDragMoveEvent* event)
{
    if (!TakesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    dragAt_ = event->position().toPoint();
    dropAt_ = PositionAt(dragAt_);
    event->acceptProposedAction();
    if (!dragScroll_.isActive())
        dragScroll_.start(100, this);
    viewport()->update();
}

void MemoEditor::DragScroll()
{
    // Within 20 px of an edge (a third of a low viewport) a row at a time, every
    // 4900 / d² ms, d the distance past the inner edge (at least 7).
    const int margin = std::min(viewport()->height() / 3, 20);
    const int top = margin, bottom = viewport()->height() - 1 - margin;
    const int past = std::max(top - dragAt_.y(), dragAt_.y() - bottom);
    if (past < 0) {
        dragScroll_.stop();
        return;
    }
    const int delta = std::max(past, 7);
    dragScroll_.start(4900 / (delta * delta), this);
    ScrollRows(dragAt_.y() < viewport()->height() / 2 ? -1 : 1);
    dropAt_ = PositionAt(dragAt_);
    viewport()->update();
}

void MemoEditor::dragLeaveEvent(QDragLeaveEvent*)
{
    dragScroll_.stop();
    dropAt_.reset();
    viewport()->update();
}

void MemoEditor::dropEvent(QDropEvent* event)
{
    dragScroll_.stop();
    dropAt_.reset();
    if (!TakesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    // As in Qt's editors, nothing is selected after a drop: the caret follows what came.
    const std::size_t pos = PositionAt(event->position().toPoint());
    if (event->source() == this && event->dropAction() == Qt::MoveAction)
        controller_.MoveSelection(pos);
    else
        ReplaceText(pos, pos, event->mimeData()->text());
    event->acceptProposedAction();
}

void MemoEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    CommitPreedit();
    const auto [from, to] = WordAt(PositionAt(event->position().toPoint()));
    controller_.SelectInView(from, to);
    // A line a third click took just before stays the one the mouse extends by, as in
    // Qt's editors.
    clickUnits_.WordTaken({from, to});
    doubleClickAt_ = event->position().toPoint();
    doubleClickTop_ = top_;
    doubleClickFromLine_ = FromTopLine(doubleClickAt_);
    tripleClick_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    SetPrimarySelection();
}
