// The memo's view: where rows are on screen, what scrolls, and the painting.
#include "memoeditor.h"
#include "qtparagraph.h"

#include "wordrules.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Around the text, as a plain text editor leaves it.
constexpr int Margin = 4;

} // namespace

int MemoEditor::TopMargin() const
{
    return top_ == 0 ? Margin : 0;
}

bool MemoEditor::RowTop(const Row& target, int& y) const
{
    Row row = Layout().RowAt(top_);
    y = TopMargin();
    const int height = viewport()->height();
    for (;;) {
        if (row == target)
            return true;
        y += Layout().RowHeight(row);
        if (y >= height || !Layout().NextRow(row))
            return false;
    }
}

std::optional<QPoint> MemoEditor::FromTopLine(QPoint point) const
{
    const Row row = Layout().RowAt(top_);
    if (Layout().LineSpan(row.chunk).first != row.chunk)
        return std::nullopt;
    int y = point.y() - TopMargin();
    for (Row above{row.chunk, 0}; above.line < row.line; ++above.line)
        y += Layout().RowHeight(above);
    return QPoint(point.x(), y);
}

qreal MemoEditor::XOf(std::size_t pos) const
{
    return Margin + Layout().XOf(pos);
}

qreal MemoEditor::TextX(qreal x) const
{
    return x - Margin;
}

QRect MemoEditor::CharacterRect(std::size_t pos) const
{
    pos = FixPosition(Store(), pos);
    const Row row = Layout().RowAt(pos);
    int y = 0;
    if (!RowTop(row, y))
        return {};
    const qreal x = XOf(pos);
    qreal right = x + 1;
    if (pos < Store().Size() && Store().At(pos) != '\r')
        right = XOf(pos + 1) > x ? XOf(pos + 1) : x + QFontMetrics(font()).averageCharWidth();
    return QRect(QPoint(qFloor(x), y), QPoint(qCeil(right) - 1, y + Layout().RowHeight(row) - 1));
}

std::size_t MemoEditor::PositionInRow(const Row& row, qreal x) const
{
    return Layout().PositionInRow(row, x - Margin);
}

std::size_t MemoEditor::PositionAt(QPoint point) const
{
    // Above the screen are the rows before it, above the text its start, below it its
    // end, as in Qt's own editors.
    Row row = Layout().RowAt(top_);
    int y = TopMargin();
    while (point.y() < y) {
        if (!Layout().PreviousRow(row))
            return 0;
        y -= Layout().RowHeight(row);
    }
    for (;;) {
        const int bottom = y + Layout().RowHeight(row);
        if (point.y() < bottom)
            return PositionInRow(row, point.x());
        if (!Layout().NextRow(row))
            return Store().Size();
        y = bottom;
    }
}

std::pair<std::size_t, std::size_t> MemoEditor::RowAround(std::size_t pos) const
{
    const Row row = Layout().RowAt(FixPosition(Store(), pos));
    return {Layout().RowStart(row), Layout().RowEnd(row)};
}

// The view scrolls as Qt's plain text editor scrolls it: by whole rows, the top margin
// shown above the first row only, and no further down than the row from which the
// rest of the text, the bottom margin and one pixel more fit on screen.

std::size_t MemoEditor::MaxTop(int* fitting) const
{
    const int visible = viewport()->height() - Margin - 1;
    const Row last = Layout().RowAt(Store().Size());
    Row top = last;
    int y = Margin + Layout().RowHeight(last);
    int fit = y <= visible ? 1 : 0;
    for (Row previous = last; y <= visible && Layout().PreviousRow(previous);) {
        y += Layout().RowHeight(previous);
        if (y > visible)
            break;
        top = previous;
        ++fit;
    }
    if (fitting)
        *fitting = fit;
    return Layout().RowStart(top);
}

std::size_t MemoEditor::ClampTop(std::size_t rowStart) const
{
    // With rows enough below it to fill the screen it is above the lowest top, which is
    // then not looked for: at the end of a long line that would lay out its last piece
    // again after every key.
    const int visible = viewport()->height() - Margin - 1;
    Row row = Layout().RowAt(rowStart);
    for (int y = Margin;;) {
        y += Layout().RowHeight(row);
        if (y > visible)
            return rowStart;
        if (!Layout().NextRow(row))
            return std::min(rowStart, MaxTop());
    }
}

void MemoEditor::SetTop(std::size_t rowStart)
{
    top_ = ClampTop(rowStart);
    viewport()->update();
}

namespace {

// How far above the top a change is met by counting rows back to it, at most (a row
// less than the screen holds): from further up it is met by showing the caret, which
// mostly takes the view to it anyway, and the rows between need not be laid out.
constexpr int CountedRows = 6;
constexpr std::size_t CountedBytes = 2 * 1024;

} // namespace

std::optional<MemoEditor::TopRows> MemoEditor::CountTopRows(std::size_t pos) const
{
    TopRows count;
    const Row top = Layout().RowAt(top_);
    // Deep in a long line, or far below the change, the top keeps its place in the
    // text: the rows are not counted, as that would lay out lines not shown.
    if (top.chunk != Layout().LineSpan(top.chunk).first ||
        (pos < top_ && top_ - pos > CountedBytes))
        return std::nullopt;
    count.from = Layout().LineSpan(std::min(pos, top_)).first;
    // Back from the top, over rows shown or near them, to the first row of that line.
    for (Row row = top; !(row.chunk == count.from && row.line == 0); ++count.rows) {
        const bool first = row.line == 0;
        if (count.rows == CountedRows || !Layout().PreviousRow(row))
            return std::nullopt;
        if (first && row.chunk != Layout().LineSpan(row.chunk).first)
            return std::nullopt; // (the last piece of a long line)
    }
    return count;
}

void MemoEditor::RestoreTop(const TopRows& count)
{
    Row row = Layout().RowAt(count.from);
    for (int rows = 0; rows < count.rows && Layout().NextRow(row); ++rows) {
    }
    top_ = Layout().RowStart(row);
}

int MemoEditor::ScreenTop(const Row& target, int below) const
{
    Row row = Layout().RowAt(top_);
    int y = TopMargin();
    if (Layout().RowStart(target) >= top_) {
        while (!(row == target)) {
            y += Layout().RowHeight(row);
            if (y >= below || !Layout().NextRow(row))
                break;
        }
    } else {
        while (!(row == target) && Layout().PreviousRow(row))
            y -= Layout().RowHeight(row);
    }
    return y;
}

bool MemoEditor::InFirstLine(const Row& row) const
{
    return Layout().LineSpan(row.chunk).first == 0;
}

void MemoEditor::ShowPosition(std::size_t pos)
{
    const Row target = Layout().RowAt(pos);
    const std::size_t start = Layout().RowStart(target);
    const int height = viewport()->height();
    if (start < top_) {
        SetTop(start);
    } else if (ScreenTop(target, height) + Layout().RowHeight(target) >= height) {
        // (A row far below is not walked to: past the screen is all there is to know.)
        // The row becomes the last that fits on screen; above the first line, its
        // margin has to fit too.
        Row row = target;
        int below = Layout().RowHeight(target);
        for (Row previous = target; Layout().PreviousRow(previous);) {
            const int above = below + Layout().RowHeight(previous);
            if (above + (InFirstLine(previous) ? Margin : 0) > height)
                break;
            below = above;
            row = previous;
        }
        SetTop(Layout().RowStart(row));
    }
    viewport()->update();
}

void MemoEditor::ScrollRows(int rows)
{
    // As the wheel moves a scroll bar: a screen at most.
    int page = 0;
    MaxTop(&page);
    page = std::max(page, 1);
    rows = std::clamp(rows, -page, page);
    Row row = Layout().RowAt(top_);
    for (; rows > 0 && Layout().NextRow(row); --rows) {
    }
    for (; rows < 0 && Layout().PreviousRow(row); ++rows) {
    }
    SetTop(Layout().RowStart(row));
}

void MemoEditor::MovePage(bool down, bool select)
{
    ShowPosition(Caret());
    if (controller_.WantedX() < 0)
        controller_.SetWantedX(Layout().XOf(Caret()));
    const int height = viewport()->height();
    const int caretY = pageY_ ? *pageY_ : ScreenTop(Layout().RowAt(Caret()));
    int lastY = caretY;
    bool toEnd = false;
    const auto lineOf = [this](const Row& row) { return Layout().LineSpan(row.chunk).first; };
    if (down) {
        // The first row not shown whole becomes the top, looked for line by line: a
        // line shown whole (the last with its bottom margin) is passed over; of a line
        // cut off by the margin alone, its last row.
        Row row = Layout().RowAt(top_);
        int y = TopMargin();
        for (;;) {
            const std::size_t line = lineOf(row);
            int bottom = y;
            std::optional<Row> cut;
            Row last = row;
            bool more = false;
            for (Row r = row;;) {
                bottom += Layout().RowHeight(r);
                if (bottom > height) {
                    cut = r; // (the rest of a long line need not be walked)
                    break;
                }
                last = r;
                Row next = r;
                more = Layout().NextRow(next);
                if (!more || lineOf(next) != line) {
                    if (more)
                        row = next;
                    break;
                }
                r = next;
            }
            if (bottom + (more ? 0 : Margin) > height) {
                SetTop(Layout().RowStart(cut ? *cut : last));
                break;
            }
            if (!more) {
                toEnd = true; // the rest is on screen: the caret goes to the last row
                break;
            }
            y = bottom;
        }
    } else {
        // Back a screen: from the line reaching above the screen before this one, its
        // first row at or below that screen's top.
        const Row topRow = Layout().RowAt(top_);
        // The first row of the top's line; of a line reaching further up than a screen,
        // its row just above that screen's top. Walked back to, not from the line's
        // start: deep in a long line, that would lay out all of it.
        Row start = topRow;
        int y = TopMargin();
        for (Row previous = start; y >= -height && Layout().PreviousRow(previous) &&
                                   lineOf(previous) == lineOf(topRow);) {
            y -= Layout().RowHeight(previous);
            start = previous;
        }
        while (y >= -height) {
            if (start.chunk == 0) {
                if (top_ == 0)
                    lastY = 0; // on the first screen already: to the first row
                break;
            }
            Row previous = start;
            Layout().PreviousRow(previous);
            start = Layout().RowAt(lineOf(previous));
            y = ScreenTop(start);
        }
        const std::size_t line = lineOf(start);
        Row row = start;
        bool found = false;
        for (;;) {
            if (y >= -height) {
                found = true;
                break;
            }
            y += Layout().RowHeight(row);
            Row next = row;
            if (!Layout().NextRow(next) || lineOf(next) != line)
                break;
            row = next;
        }
        if (!found) {
            Row next = row;
            if (Layout().NextRow(next) && lineOf(next) != lineOf(topRow))
                row = next;
        }
        SetTop(Layout().RowStart(row));
    }
    // The caret follows row by row, at least one, till it is back at its place on
    // screen.
    Row row = Layout().RowAt(Caret());
    bool moved = false;
    while (down ? Layout().NextRow(row) : Layout().PreviousRow(row)) {
        moved = true;
        const int y = ScreenTop(row);
        if (!toEnd && (down ? y >= lastY : y <= lastY))
            break;
    }
    if (moved)
        controller_.MoveCaret(Layout().PositionInRow(row, controller_.WantedX()), select, true);
    else
        ShowCaret();
    pageY_ = caretY;
}

void MemoEditor::AlignTop()
{
    top_ = std::min(top_, Store().Size());
    top_ = Layout().RowStart(Layout().RowAt(FixPosition(Store(), top_)));
    if (!compoundChange_) // (the scroll range as it is once the whole change is done)
        top_ = ClampTop(top_);
    viewport()->update();
}

void MemoEditor::Relayout()
{
    Layout().Reset();
    AlignTop();
}

void MemoEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    const QRect clip = viewport()->rect();
    const auto [selFrom, selTo] = SelectionRange();
    const bool showCaret = hasFocus() && caretShown_ && !ReadOnly;
    const std::size_t caretChunk = Layout().ChunkAt(Caret()).start;

    Row row = Layout().RowAt(top_);
    qreal y = TopMargin() - Layout().RowY(row);
    while (y < clip.height()) {
        const TextLayout::Chunk chunk = Layout().ChunkAt(row.chunk);
        const TextLayout::ChunkLayoutPtr laid = Layout().Layout(chunk);
        const QTextLayout& layout = static_cast<const QtParagraph&>(*laid->rows).Layout;
        const QPointF origin(Margin, y);
        QList<QTextLayout::FormatRange> selections;
        // A selected line break shows as a space's width after its line, as in Qt's
        // editors: an empty line in a selection shows selected.
        const bool breakSelected = selTo > chunk.end && selFrom <= chunk.end &&
                                   chunk.end == Layout().LineSpan(chunk.start).second &&
                                   chunk.end < Store().Size();
        if ((selFrom < chunk.end && selTo > chunk.start) || breakSelected) {
            QTextLayout::FormatRange range;
            const int from = Layout().ToLayout(chunk, std::max(selFrom, chunk.start));
            range.start = from;
            range.length = Layout().ToLayout(chunk, std::min(selTo, chunk.end)) - from +
                           (breakSelected ? 1 : 0);
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        layout.draw(&painter, origin, selections, clip);
        if (dropAt_ && Layout().ChunkAt(*dropAt_).start == chunk.start)
            layout.drawCursor(&painter, origin, Layout().ToLayout(chunk, *dropAt_), 1);
        if (showCaret && chunk.start == caretChunk) {
            int index = Layout().ToLayout(chunk, Caret());
            if (laid->preedit)
                index += Layout().PreeditCursor();
            layout.drawCursor(&painter, origin, index, 1);
        }
        y += layout.boundingRect().height();
        Row next{chunk.start, layout.lineCount() - 1};
        if (!Layout().NextRow(next))
            break;
        row = next;
    }
}

void MemoEditor::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Layout().SetWidth(viewport()->width() - 2 * Margin);
    AlignTop();
}

void MemoEditor::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        typesetter_.SetFont(font());
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Relayout();
}
