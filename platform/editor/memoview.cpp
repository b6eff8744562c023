// The memo's view: where rows are on screen, what scrolls, and the painting.
#include "memoeditor.h"

#include "wordrules.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace {

// Around the text, as a plain text editor leaves it.
constexpr int Margin = 4;

} // namespace

int MemoEditor::TopMargin() const
{
    return top_ == 0 ? Margin : 0;
}

int MemoEditor::VisibleRows() const
{
    const int rowHeight = std::max(1, QFontMetrics(font()).lineSpacing());
    return std::max(1, (viewport()->height() - TopMargin()) / rowHeight);
}

bool MemoEditor::RowTop(const Row& target, int& y) const
{
    Row row = layout_.RowAt(top_);
    y = TopMargin();
    const int height = viewport()->height();
    for (;;) {
        if (row == target)
            return true;
        y += layout_.RowHeight(row);
        if (y >= height || !layout_.NextRow(row))
            return false;
    }
}

qreal MemoEditor::XOf(std::size_t pos) const
{
    return Margin + layout_.XOf(pos);
}

QRect MemoEditor::CharacterRect(std::size_t pos) const
{
    pos = FixPosition(store_, pos);
    const Row row = layout_.RowAt(pos);
    int y = 0;
    if (!RowTop(row, y))
        return {};
    const qreal x = XOf(pos);
    qreal right = x + 1;
    if (pos < store_.Size() && store_.At(pos) != '\r')
        right = XOf(pos + 1) > x ? XOf(pos + 1) : x + QFontMetrics(font()).averageCharWidth();
    return QRect(QPoint(qFloor(x), y), QPoint(qCeil(right) - 1, y + layout_.RowHeight(row) - 1));
}

std::size_t MemoEditor::PositionInRow(const Row& row, qreal x) const
{
    return layout_.PositionInRow(row, x - Margin);
}

std::size_t MemoEditor::PositionAt(QPoint point) const
{
    // Above the text is its start, below it its end, as in Qt's own editors.
    if (point.y() < TopMargin())
        return 0;
    Row row = layout_.RowAt(top_);
    int y = TopMargin();
    for (;;) {
        const int bottom = y + layout_.RowHeight(row);
        if (point.y() < bottom)
            return PositionInRow(row, point.x());
        if (!layout_.NextRow(row))
            return store_.Size();
        y = bottom;
    }
}

std::pair<std::size_t, std::size_t> MemoEditor::RowAround(std::size_t pos) const
{
    const Row row = layout_.RowAt(FixPosition(store_, pos));
    return {layout_.RowStart(row), layout_.RowEnd(row)};
}

void MemoEditor::ShowPosition(std::size_t pos)
{
    const Row target = layout_.RowAt(pos);
    const std::size_t start = layout_.RowStart(target);
    int y = 0;
    if (start < top_) {
        top_ = start;
    } else if (!RowTop(target, y) || y + layout_.RowHeight(target) > viewport()->height()) {
        // The row becomes the last on screen (or the first, when it alone fills it).
        Row row = target;
        int above = viewport()->height() - layout_.RowHeight(target);
        Row previous = row;
        while (layout_.PreviousRow(previous)) {
            const int height = layout_.RowHeight(previous);
            const int margin = layout_.RowStart(previous) == 0 ? Margin : 0;
            if (above - height < margin)
                break;
            above -= height;
            row = previous;
        }
        top_ = layout_.RowStart(row);
    }
    viewport()->update();
}

void MemoEditor::ScrollRows(int rows)
{
    Row row = layout_.RowAt(top_);
    for (; rows > 0 && layout_.NextRow(row); --rows) {
    }
    for (; rows < 0 && layout_.PreviousRow(row); ++rows) {
    }
    // No further down than the last row at the bottom.
    Row last = layout_.RowAt(store_.Size());
    for (int shown = 1; shown < VisibleRows() && layout_.PreviousRow(last); ++shown) {
    }
    top_ = std::min(layout_.RowStart(row), std::max(top_, layout_.RowStart(last)));
    viewport()->update();
}

void MemoEditor::AlignTop()
{
    top_ = std::min(top_, store_.Size());
    top_ = layout_.RowStart(layout_.RowAt(FixPosition(store_, top_)));
    viewport()->update();
}

void MemoEditor::Relayout()
{
    layout_.Reset();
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
    const std::size_t caretChunk = layout_.ChunkAt(caret_).start;

    Row row = layout_.RowAt(top_);
    qreal y = TopMargin() - layout_.RowY(row);
    while (y < clip.height()) {
        const TextLayout::Chunk chunk = layout_.ChunkAt(row.chunk);
        const TextLayout::LaidPtr laid = layout_.Layout(chunk);
        const QPointF origin(Margin, y);
        QList<QTextLayout::FormatRange> selections;
        if (selFrom < chunk.end && selTo > chunk.start) {
            QTextLayout::FormatRange range;
            const int from = layout_.ToLayout(chunk, std::max(selFrom, chunk.start));
            range.start = from;
            range.length = layout_.ToLayout(chunk, std::min(selTo, chunk.end)) - from;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        laid->layout.draw(&painter, origin, selections, clip);
        if (dropAt_ && layout_.ChunkAt(*dropAt_).start == chunk.start)
            laid->layout.drawCursor(&painter, origin, layout_.ToLayout(chunk, *dropAt_), 1);
        if (showCaret && chunk.start == caretChunk) {
            int index = layout_.ToLayout(chunk, caret_);
            if (laid->preedit)
                index += layout_.PreeditCursor();
            laid->layout.drawCursor(&painter, origin, index, 1);
        }
        y += laid->layout.boundingRect().height();
        Row next{chunk.start, laid->layout.lineCount() - 1};
        if (!layout_.NextRow(next))
            break;
        row = next;
    }
}

void MemoEditor::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layout_.SetWidth(viewport()->width() - 2 * Margin);
    AlignTop();
}

void MemoEditor::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        layout_.SetFont(font());
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Relayout();
}
