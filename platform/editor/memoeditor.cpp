#include "memoeditor.h"

#include "codepage.h"
#include "memoaccessible.h"
#include "qtext.h"
#include "textfile.h"
#include "wordrules.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <algorithm>

namespace {

// A line longer than this is laid out in pieces of about this size, each ending after
// a space when one is near, so that a key in a long line lays out one piece.
constexpr std::size_t ChunkBytes = 4096;
constexpr std::size_t BreakSearch = 128;
// Around the text, as a plain text editor leaves it.
constexpr int Margin = 4;
// More laid-out pieces than this are dropped, all at once.
constexpr std::size_t LayoutCache = 512;

// A key that types its text: a printable character (surrogate pairs too), without
// Ctrl or Alt.
bool IsTyped(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    char32_t code = text.at(0).unicode();
    if (text.at(0).isHighSurrogate() && text.size() > 1)
        code = QChar::surrogateToUcs4(text.at(0), text.at(1));
    return QChar::isPrint(code) || QChar::category(code) == QChar::Other_Format ||
           QChar::category(code) == QChar::Other_PrivateUse;
}

} // namespace

MemoEditor::MemoEditor(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Qt owns the interfaces the factory makes.
    static const bool accessible = [] {
        QAccessible::installFactory(MemoAccessibleFactory);
        return true;
    }();
    (void)accessible;
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression, false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

MemoEditor::~MemoEditor() = default;

// --- text -------------------------------------------------------------------------

void MemoEditor::SetText(AnsiString text)
{
    store_.Assign(std::move(text));
    history_.Clear();
    caret_ = anchor_ = top_ = 0;
    wantedX_ = -1;
    preedit_.clear();
    TextChanged();
    if (Observed()) {
        QAccessibleTextUpdateEvent event(this, 0, QString(), QString());
        QAccessible::updateAccessibility(&event);
    }
}

void MemoEditor::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    TextChanged();
}

QString MemoEditor::Decode(std::size_t pos, std::size_t count) const
{
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    store_.ForEach(pos, count, [&out](std::string_view bytes) {
        for (unsigned char byte : bytes)
            *out++ = Cp1251::ToUnicode(byte);
    });
    return text;
}

AnsiString MemoEditor::SelectedText() const
{
    const auto [from, to] = SelectionRange();
    return store_.Text(from, to - from);
}

void MemoEditor::SetSelection(std::size_t anchor, std::size_t caret)
{
    anchor_ = FixPosition(store_, anchor);
    MoveCaret(FixPosition(store_, caret), true);
}

// --- lines, pieces and rows ---------------------------------------------------------

std::pair<std::size_t, std::size_t> MemoEditor::LineSpan(std::size_t pos) const
{
    if (line_.first != TextStore::npos && line_.first <= pos && pos <= line_.second)
        return line_;
    const std::size_t lf = store_.FindBack(pos, '\n');
    const std::size_t start = lf == TextStore::npos ? 0 : lf + 1;
    const std::size_t cr = store_.Find(pos, '\r');
    line_ = {start, cr == TextStore::npos ? store_.Size() : cr};
    return line_;
}

std::size_t MemoEditor::Boundary(std::size_t lineStart, std::size_t lineEnd, std::size_t k) const
{
    const std::size_t target = lineStart + k * ChunkBytes;
    if (k == 0 || target >= lineEnd)
        return std::min(target, lineEnd);
    const AnsiString before = store_.Text(target - BreakSearch, BreakSearch);
    const std::size_t space = before.find_last_of(' ');
    return space == AnsiString::npos ? target : target - BreakSearch + space + 1;
}

MemoEditor::Chunk MemoEditor::ChunkAt(std::size_t pos) const
{
    const auto [start, end] = LineSpan(pos);
    if (end - start <= ChunkBytes)
        return {start, end};
    const std::size_t pieces = (end - start - 1) / ChunkBytes; // boundaries inside the line
    std::size_t k = std::min((pos - start) / ChunkBytes, pieces);
    std::size_t next = k < pieces ? Boundary(start, end, k + 1) : end;
    if (k < pieces && pos >= next) {
        ++k;
        next = k < pieces ? Boundary(start, end, k + 1) : end;
    }
    return {Boundary(start, end, k), next};
}

const MemoEditor::Laid& MemoEditor::Layout(const Chunk& chunk) const
{
    auto found = layouts_.find(chunk.start);
    if (found != layouts_.end())
        return found->second;
    if (layouts_.size() >= LayoutCache)
        layouts_.clear();

    Laid laid;
    laid.layout =
        std::make_unique<QTextLayout>(Decode(chunk.start, chunk.end - chunk.start), font());
    QTextLayout& layout = *laid.layout;
    if (!preedit_.isEmpty() && ChunkAt(caret_).start == chunk.start) {
        laid.preedit = true;
        layout.setPreeditArea(static_cast<int>(caret_ - chunk.start), preedit_);
        layout.setFormats(preeditFormats_);
    }
    QTextOption option;
    option.setWrapMode(wordWrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTabStopDistance(80);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const qreal width = std::max(1, viewport()->width() - 2 * Margin);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wordWrap_ ? width : qreal(1 << 24));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return layouts_.emplace(chunk.start, std::move(laid)).first->second;
}

int MemoEditor::ToLayout(const Chunk& chunk, std::size_t pos) const
{
    int index = static_cast<int>(pos - chunk.start);
    if (Layout(chunk).preedit && pos > caret_)
        index += static_cast<int>(preedit_.size());
    return index;
}

std::size_t MemoEditor::FromLayout(const Chunk& chunk, int index) const
{
    if (Layout(chunk).preedit) {
        const int at = static_cast<int>(caret_ - chunk.start);
        if (index > at)
            index = std::max(at, index - static_cast<int>(preedit_.size()));
    }
    return std::min(chunk.start + static_cast<std::size_t>(std::max(index, 0)), chunk.end);
}

MemoEditor::Row MemoEditor::RowAt(std::size_t pos) const
{
    const Chunk chunk = ChunkAt(pos);
    const QTextLayout& layout = *Layout(chunk).layout;
    QTextLine line = layout.lineForTextPosition(ToLayout(chunk, pos));
    if (!line.isValid())
        line = layout.lineAt(layout.lineCount() - 1);
    return {chunk.start, line.lineNumber()};
}

QTextLine MemoEditor::LineOf(const Row& row) const
{
    return Layout(ChunkAt(row.chunk)).layout->lineAt(row.line);
}

std::size_t MemoEditor::RowStart(const Row& row) const
{
    return FromLayout(ChunkAt(row.chunk), LineOf(row).textStart());
}

std::size_t MemoEditor::RowEnd(const Row& row) const
{
    const Chunk chunk = ChunkAt(row.chunk);
    const QTextLine line = LineOf(row);
    return FromLayout(chunk, line.textStart() + line.textLength());
}

bool MemoEditor::NextRow(Row& row) const
{
    const Chunk chunk = ChunkAt(row.chunk);
    if (row.line + 1 < Layout(chunk).layout->lineCount()) {
        ++row.line;
        return true;
    }
    const std::size_t lineEnd = LineSpan(row.chunk).second;
    if (chunk.end == lineEnd) {
        if (lineEnd == store_.Size())
            return false;
        row = {lineEnd + 2, 0};
    } else {
        row = {chunk.end, 0};
    }
    return true;
}

bool MemoEditor::PreviousRow(Row& row) const
{
    if (row.line > 0) {
        --row.line;
        return true;
    }
    if (row.chunk == 0)
        return false;
    const bool lineStart = store_.At(row.chunk - 1) == '\n';
    const Chunk previous = ChunkAt(row.chunk - (lineStart ? 2 : 1));
    row = {previous.start, Layout(previous).layout->lineCount() - 1};
    return true;
}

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
    Row row = RowAt(top_);
    y = TopMargin();
    const int height = viewport()->height();
    for (;;) {
        if (row == target)
            return true;
        y += qCeil(LineOf(row).height());
        if (y >= height || !NextRow(row))
            return false;
    }
}

std::size_t MemoEditor::PositionInRow(const Row& row, qreal x) const
{
    const Chunk chunk = ChunkAt(row.chunk);
    const QTextLine line = LineOf(row);
    std::size_t pos = FromLayout(chunk, line.xToCursor(x - Margin));
    // The end of a row that wraps is the start of the next one: stay before it, on
    // this row.
    const std::size_t end = RowEnd(row);
    const bool wraps = end < chunk.end || chunk.end < LineSpan(chunk.start).second;
    if (pos == end && wraps && pos > RowStart(row))
        pos = PreviousChar(store_, pos);
    return pos;
}

qreal MemoEditor::XOf(std::size_t pos) const
{
    const Chunk chunk = ChunkAt(pos);
    const QTextLayout& layout = *Layout(chunk).layout;
    int index = ToLayout(chunk, pos);
    if (Layout(chunk).preedit && pos == caret_)
        index += preeditCursor_;
    const QTextLine line = layout.lineForTextPosition(index);
    const QTextLine shown = line.isValid() ? line : layout.lineAt(layout.lineCount() - 1);
    return Margin + shown.cursorToX(index);
}

QRect MemoEditor::CharacterRect(std::size_t pos) const
{
    pos = FixPosition(store_, pos);
    const Row row = RowAt(pos);
    int y = 0;
    if (!RowTop(row, y))
        return {};
    const QTextLine line = LineOf(row);
    const qreal x = XOf(pos);
    qreal right = x + 1;
    if (pos < store_.Size() && store_.At(pos) != '\r')
        right = XOf(pos + 1) > x ? XOf(pos + 1) : x + QFontMetrics(font()).averageCharWidth();
    return QRect(QPoint(qFloor(x), y), QPoint(qCeil(right) - 1, y + qCeil(line.height()) - 1));
}

std::size_t MemoEditor::PositionAt(QPoint point) const
{
    // Above the text is its start, below it its end, as in Qt's own editors.
    if (point.y() < TopMargin())
        return 0;
    Row row = RowAt(top_);
    int y = TopMargin();
    for (;;) {
        const int bottom = y + qCeil(LineOf(row).height());
        if (point.y() < bottom)
            return PositionInRow(row, point.x());
        if (!NextRow(row))
            return store_.Size();
        y = bottom;
    }
}

std::pair<std::size_t, std::size_t> MemoEditor::RowAround(std::size_t pos) const
{
    const Row row = RowAt(FixPosition(store_, pos));
    return {RowStart(row), RowEnd(row)};
}

// The view scrolls as Qt's plain text editor scrolls it: by whole rows, the top margin
// shown above the first row only, and no further down than the row from which the
// rest of the text, the bottom margin and one pixel more fit on screen.

std::size_t MemoEditor::MaxTop(int* fitting) const
{
    const qreal visible = viewport()->height() - Margin - 1;
    Row row = RowAt(store_.Size());
    Row top = row;
    qreal y = Margin + LineOf(row).height();
    int fit = y <= visible ? 1 : 0;
    for (Row previous = row; y <= visible && PreviousRow(previous);) {
        y += LineOf(previous).height();
        if (y > visible)
            break;
        top = previous;
        ++fit;
    }
    if (fitting)
        *fitting = fit;
    return RowStart(top);
}

void MemoEditor::SetTop(std::size_t rowStart)
{
    top_ = std::min(rowStart, MaxTop());
    viewport()->update();
}

qreal MemoEditor::ScreenTop(const Row& target) const
{
    Row row = RowAt(top_);
    qreal y = TopMargin();
    if (RowStart(target) >= top_) {
        while (!(row == target)) {
            y += LineOf(row).height();
            if (!NextRow(row))
                break;
        }
    } else {
        while (!(row == target) && PreviousRow(row))
            y -= LineOf(row).height();
    }
    return y;
}

bool MemoEditor::InFirstLine(const Row& row) const
{
    return LineSpan(row.chunk).first == 0;
}

void MemoEditor::ShowPosition(std::size_t pos)
{
    const Row target = RowAt(pos);
    const std::size_t start = RowStart(target);
    const qreal height = viewport()->height();
    if (start < top_) {
        SetTop(start);
    } else if (ScreenTop(target) + LineOf(target).height() >= height) {
        // The row becomes the last that fits on screen; above the first line, its
        // margin has to fit too.
        Row row = target;
        qreal below = LineOf(target).height();
        for (Row previous = target; PreviousRow(previous);) {
            const qreal above = below + LineOf(previous).height();
            if (above + (InFirstLine(previous) ? Margin : 0) > height)
                break;
            below = above;
            row = previous;
        }
        SetTop(RowStart(row));
    }
    viewport()->update();
}

void MemoEditor::ScrollRows(int rows)
{
    // As the wheel moves a scroll bar: a page at most.
    int page = 0;
    MaxTop(&page);
    rows = std::clamp(rows, -std::max(page, 1), std::max(page, 1));
    Row row = RowAt(top_);
    for (; rows > 0 && NextRow(row); --rows) {
    }
    for (; rows < 0 && PreviousRow(row); ++rows) {
    }
    SetTop(RowStart(row));
}

void MemoEditor::MovePageDown(bool select)
{
    ShowPosition(caret_);
    if (wantedX_ < 0)
        wantedX_ = XOf(caret_);
    const qreal height = viewport()->height();
    const qreal lastY = pageY_ ? *pageY_ : ScreenTop(RowAt(caret_));
    // The first row not shown whole becomes the top, looked for line by line: a line
    // shown whole (the last with its bottom margin) is passed over; in a line cut off
    // by the margin alone, its last row.
    Row row = RowAt(top_);
    qreal y = TopMargin();
    bool atEnd = false;
    std::optional<Row> newTop;
    for (;;) {
        const std::size_t line = LineSpan(row.chunk).first;
        qreal bottom = y;
        std::optional<Row> cut;
        Row last = row;
        bool more = false;
        for (Row r = row;;) {
            bottom += LineOf(r).height();
            if (!cut && bottom > height)
                cut = r;
            last = r;
            Row next = r;
            more = NextRow(next);
            if (!more || LineSpan(next.chunk).first != line) {
                if (more)
                    row = next;
                break;
            }
            r = next;
        }
        if (bottom + (more ? 0 : Margin) > height) {
            newTop = cut ? *cut : last;
            break;
        }
        if (!more) {
            atEnd = true;
            break;
        }
        y = bottom;
    }
    if (newTop)
        SetTop(RowStart(*newTop));
    // The caret keeps its place on screen, row by row down; at the end, the last row.
    Row caretRow = RowAt(caret_);
    bool moved = false;
    while (NextRow(caretRow)) {
        moved = true;
        if (!atEnd && ScreenTop(caretRow) >= lastY)
            break;
    }
    if (moved)
        MoveCaret(PositionInRow(caretRow, wantedX_), select, true);
    else
        ShowCaret();
    pageY_ = lastY;
}

void MemoEditor::MovePageUp(bool select)
{
    ShowPosition(caret_);
    if (wantedX_ < 0)
        wantedX_ = XOf(caret_);
    const qreal height = viewport()->height();
    qreal lastY = pageY_ ? *pageY_ : ScreenTop(RowAt(caret_));
    const qreal stored = lastY;
    // Back a screen: the first row at or below the top of the screen before this one.
    const Row topRow = RowAt(top_);
    Row blockStart = RowAt(LineSpan(topRow.chunk).first);
    qreal s = ScreenTop(blockStart);
    while (s >= -height) {
        if (blockStart.chunk == 0) {
            if (top_ == 0)
                lastY = 0;
            break;
        }
        Row previous = blockStart;
        PreviousRow(previous);
        blockStart = RowAt(LineSpan(previous.chunk).first);
        s = ScreenTop(blockStart);
    }
    const std::size_t line = LineSpan(blockStart.chunk).first;
    Row row = blockStart;
    Row lastOfBlock = row;
    qreal y = s;
    bool found = false;
    for (;;) {
        if (y >= -height) {
            found = true;
            break;
        }
        y += LineOf(row).height();
        lastOfBlock = row;
        Row next = row;
        if (!NextRow(next) || LineSpan(next.chunk).first != line)
            break;
        row = next;
    }
    if (!found) {
        Row next = lastOfBlock;
        const bool hasNext = NextRow(next);
        row = hasNext && LineSpan(next.chunk).first != LineSpan(topRow.chunk).first ? next
                                                                                    : lastOfBlock;
    }
    SetTop(RowStart(row));
    // The caret keeps its place on screen, row by row up; from the first screen, the
    // first row.
    Row caretRow = RowAt(caret_);
    bool moved = false;
    while (PreviousRow(caretRow)) {
        moved = true;
        if (ScreenTop(caretRow) <= lastY)
            break;
    }
    if (moved)
        MoveCaret(PositionInRow(caretRow, wantedX_), select, true);
    else
        ShowCaret();
    pageY_ = stored;
}

// --- drawing ---------------------------------------------------------------------

void MemoEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    const QRect clip = viewport()->rect();
    const auto [selFrom, selTo] = SelectionRange();
    const bool showCaret = hasFocus() && caretShown_ && !ReadOnly;
    const std::size_t caretChunk = ChunkAt(caret_).start;

    Row row = RowAt(top_);
    qreal y = TopMargin() - LineOf(row).y();
    while (y < clip.height()) {
        const Chunk chunk = ChunkAt(row.chunk);
        const Laid& laid = Layout(chunk);
        const QPointF origin(Margin, y);
        QList<QTextLayout::FormatRange> selections;
        if (selFrom < chunk.end && selTo > chunk.start) {
            QTextLayout::FormatRange range;
            const int from = ToLayout(chunk, std::max(selFrom, chunk.start));
            range.start = from;
            range.length = ToLayout(chunk, std::min(selTo, chunk.end)) - from;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        laid.layout->draw(&painter, origin, selections, clip);
        if (dropAt_ && ChunkAt(*dropAt_).start == chunk.start)
            laid.layout->drawCursor(&painter, origin, ToLayout(chunk, *dropAt_), 1);
        if (showCaret && chunk.start == caretChunk) {
            int index = ToLayout(chunk, caret_);
            if (laid.preedit)
                index += preeditCursor_;
            laid.layout->drawCursor(&painter, origin, index, 1);
        }
        y += laid.layout->boundingRect().height();
        Row next{chunk.start, laid.layout->lineCount() - 1};
        if (!NextRow(next))
            break;
        row = next;
    }
}

void MemoEditor::TextChanged()
{
    layouts_.clear();
    line_.first = TextStore::npos;
    top_ = std::min(top_, store_.Size());
    top_ = std::min(RowStart(RowAt(FixPosition(store_, top_))), MaxTop());
    viewport()->update();
}

void MemoEditor::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    TextChanged();
}

void MemoEditor::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        TextChanged();
}

// --- caret and keys --------------------------------------------------------------

std::pair<std::size_t, std::size_t> MemoEditor::WordAt(std::size_t pos) const
{
    const auto [lineStart, lineEnd] = LineSpan(pos);
    return ::WordAt(store_, pos, lineStart, lineEnd);
}

void MemoEditor::MoveCaret(std::size_t pos, bool select, bool keepX)
{
    history_.Seal();
    PlaceCaret(pos, select, keepX);
}

void MemoEditor::PlaceCaret(std::size_t pos, bool select, bool keepX)
{
    if (pos != caret_)
        pageY_.reset();
    caret_ = pos;
    if (!select)
        anchor_ = pos;
    if (!keepX)
        wantedX_ = -1;
    ShowCaret();
    CaretMoved();
}

void MemoEditor::ShowCaret()
{
    ShowPosition(caret_);
    RestartBlink();
}

void MemoEditor::CaretMoved()
{
    if (!Observed())
        return;
    const auto charOf = [this](std::size_t pos) {
        return static_cast<int>(pos - store_.CountLf(pos));
    };
    if (HasSelection()) {
        const auto [from, to] = SelectionRange();
        QAccessibleTextSelectionEvent selection(this, charOf(from), charOf(to));
        selection.setCursorPosition(charOf(caret_));
        QAccessible::updateAccessibility(&selection);
    }
    QAccessibleTextCursorEvent cursor(this, charOf(caret_));
    QAccessible::updateAccessibility(&cursor);
}

bool MemoEditor::MoveKey(QKeyEvent* event)
{
    struct Move
    {
        QKeySequence::StandardKey move, select;
        int kind;
    };
    enum
    {
        Right,
        Left,
        WordRight,
        WordLeft,
        Down,
        Up,
        PageDown,
        PageUp,
        Home,
        End,
        LineHome,
        LineEnd,
        TextHome,
        TextEnd
    };
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Right},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Left},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, WordRight},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, WordLeft},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Down},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Up},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, PageDown},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, PageUp},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Home},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, End},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, LineHome},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, LineEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, TextHome},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, TextEnd},
    };
    const Move* found = nullptr;
    bool select = false;
    for (const Move& move : moves) {
        if (event->matches(move.move) || event->matches(move.select)) {
            found = &move;
            select = event->matches(move.select);
            break;
        }
    }
    if (!found)
        return false;

    const auto [selFrom, selTo] = SelectionRange();
    std::size_t pos = caret_;
    switch (found->kind) {
    case Right:
        pos = !select && HasSelection() ? selTo : NextChar(store_, caret_);
        break;
    case Left:
        pos = !select && HasSelection() ? selFrom : PreviousChar(store_, caret_);
        break;
    case WordRight:
        pos = NextWord(store_, caret_);
        break;
    case WordLeft:
        pos = PreviousWord(store_, caret_);
        break;
    case Down:
    case Up:
    case PageDown:
    case PageUp: {
        if (wantedX_ < 0)
            wantedX_ = XOf(caret_);
        Row row = RowAt(caret_);
        const bool down = found->kind == Down || found->kind == PageDown;
        const int count = found->kind == Down || found->kind == Up ? 1 : VisibleRows();
        if (count > 1) {
            if (down)
                MovePageDown(select);
            else
                MovePageUp(select);
            return true;
        }
        int moved = 0;
        while (moved < count && (down ? NextRow(row) : PreviousRow(row)))
            ++moved;
        if (moved == 0) {
            // On the first row (the last), Shift+Up (Shift+Down) selects to the start
            // (the end) of the text; Up (Down) changes nothing, the selection neither.
            if (select)
                MoveCaret(down ? store_.Size() : 0, true);
            return true;
        }
        MoveCaret(PositionInRow(row, wantedX_), select, true);
        return true;
    }
    case Home:
        pos = RowStart(RowAt(caret_));
        break;
    case End: {
        // Before the space a row wraps at, so as to stay on it.
        const Row row = RowAt(caret_);
        pos = RowEnd(row);
        const Chunk chunk = ChunkAt(row.chunk);
        const bool wraps = pos < chunk.end || chunk.end < LineSpan(chunk.start).second;
        if (wraps && pos > RowStart(row) && ClassOf(store_.At(pos - 1)) == CharClass::Space)
            --pos;
        break;
    }
    case LineHome:
        pos = LineSpan(caret_).first;
        break;
    case LineEnd:
        pos = LineSpan(caret_).second;
        break;
    case TextHome:
        pos = 0;
        break;
    case TextEnd:
        pos = store_.Size();
        break;
    }
    MoveCaret(pos, select);
    return true;
}

bool MemoEditor::event(QEvent* event)
{
    // Tab moves the focus unless the memo takes tabs.
    if (event->type() == QEvent::KeyPress && WantTabs) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The editor's own keys win over shortcuts of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plainText = IsTyped(key);
        static const QKeySequence::StandardKey own[] = {QKeySequence::Undo,
                                                        QKeySequence::Redo,
                                                        QKeySequence::Cut,
                                                        QKeySequence::Copy,
                                                        QKeySequence::Paste,
                                                        QKeySequence::SelectAll,
                                                        QKeySequence::Delete,
                                                        QKeySequence::Backspace,
                                                        QKeySequence::DeleteEndOfWord,
                                                        QKeySequence::DeleteStartOfWord};
        bool mine = plainText;
        for (QKeySequence::StandardKey standard : own)
            mine = mine || key->matches(standard);
        if (mine) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void MemoEditor::keyPressEvent(QKeyEvent* event)
{
    const auto [from, to] = SelectionRange();
    const bool editable = !ReadOnly;
    if (MoveKey(event)) {
    } else if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (!editable) {
        event->ignore();
        return;
    } else if (event->matches(QKeySequence::Undo)) {
        Undo();
    } else if (event->matches(QKeySequence::Redo)) {
        Redo();
    } else if (event->matches(QKeySequence::Cut)) {
        Cut();
    } else if (event->matches(QKeySequence::Paste)) {
        Paste();
    } else if (event->matches(QKeySequence::Delete)) {
        if (HasSelection())
            DeleteSelection();
        else if (caret_ < store_.Size())
            Change(caret_, NextChar(store_, caret_), {}, UndoHistory::Kind::Other);
    } else if (event->matches(QKeySequence::Backspace) ||
               (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))) {
        if (HasSelection())
            DeleteSelection();
        else if (caret_ > 0)
            Change(PreviousChar(store_, caret_), caret_, {}, UndoHistory::Kind::DeleteBack);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        Change(from, HasSelection() ? to : NextWord(store_, caret_), {}, UndoHistory::Kind::Other);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        Change(HasSelection() ? from : PreviousWord(store_, caret_), to, {},
               UndoHistory::Kind::Other);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!WantReturns || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            event->ignore();
            return;
        }
        Change(from, to, "\r\n", UndoHistory::Kind::Other);
    } else if (event->key() == Qt::Key_Tab && WantTabs) {
        Change(from, to, "\t", UndoHistory::Kind::Typing);
    } else if (IsTyped(event)) {
        const AnsiString bytes = ToAnsi(KeepToCodePage(event->text()));
        Change(from, to, bytes, UndoHistory::Kind::Typing);
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

// --- editing ---------------------------------------------------------------------

void MemoEditor::Apply(std::size_t pos, std::size_t removed, const TextStore::Pieces& pieces)
{
    const bool accessible = Observed();
    int charPos = 0;
    QString oldText;
    if (accessible) {
        charPos = static_cast<int>(pos - store_.CountLf(pos));
        oldText = Decode(pos, removed).remove(u'\r');
    }
    store_.Replace(pos, removed, pieces);
    // The caret goes after the new text before anything is laid out again: a preedit is
    // laid out where the caret is, which must be within the text.
    caret_ = anchor_ = pos + TextStore::SizeOf(pieces);
    pageY_.reset();
    TextChanged();
    if (accessible) {
        const QString newText = Decode(pos, TextStore::SizeOf(pieces)).remove(u'\r');
        QAccessibleTextUpdateEvent event(this, charPos, oldText, newText);
        QAccessible::updateAccessibility(&event);
    }
}

void MemoEditor::Change(std::size_t from, std::size_t to, std::string_view bytes,
                        UndoHistory::Kind kind)
{
    if (from == to && bytes.empty())
        return;
    const TextStore::Pieces inserted = store_.Add(bytes);
    history_.Record(from, store_.Slice(from, to - from), inserted, kind);
    Apply(from, to - from, inserted);
    PlaceCaret(from + bytes.size(), false);
}

void MemoEditor::ReplaceText(std::size_t from, std::size_t to, const QString& text)
{
    AnsiString bytes =
        ToAnsi(KeepToCodePage(QString(text).replace(QChar::ParagraphSeparator, u'\n')));
    if (!FollowsReadingRules(bytes))
        bytes = ApplyReadingRules(bytes);
    from = FixPosition(store_, from);
    to = FixPosition(store_, to);
    const std::size_t start = std::min(from, to), end = std::max(from, to);
    Change(start, end, bytes, UndoHistory::Kind::Other);
}

void MemoEditor::InsertText(const QString& text)
{
    ReplaceText(anchor_, caret_, text);
}

void MemoEditor::Undo()
{
    if (!CanUndo()) {
        ShowCaret(); // with nothing to take back, the caret is still brought into view
        return;
    }
    const UndoHistory::Edit& edit = history_.Undo();
    Apply(edit.pos, TextStore::SizeOf(edit.inserted), edit.removed);
    // The caret goes after what comes back, as in Qt's own editors.
    MoveCaret(edit.pos + TextStore::SizeOf(edit.removed), false);
}

void MemoEditor::Redo()
{
    if (!CanRedo()) {
        ShowCaret(); // with nothing to take back, the caret is still brought into view
        return;
    }
    const UndoHistory::Edit& edit = history_.Redo();
    Apply(edit.pos, TextStore::SizeOf(edit.removed), edit.inserted);
    MoveCaret(edit.pos + TextStore::SizeOf(edit.inserted), false);
}

void MemoEditor::DeleteSelection()
{
    const auto [from, to] = SelectionRange();
    Change(from, to, {}, UndoHistory::Kind::Other);
}

void MemoEditor::SelectAll()
{
    // The view stays where it is, as in Qt's own editors.
    history_.Seal();
    anchor_ = 0;
    caret_ = store_.Size();
    wantedX_ = -1;
    RestartBlink();
    CaretMoved();
    SetPrimarySelection();
}

void MemoEditor::Copy() const
{
    if (HasSelection())
        QGuiApplication::clipboard()->setText(FromAnsi(SelectedText()).remove(u'\r'));
}

void MemoEditor::Cut()
{
    if (!HasSelection())
        return;
    Copy();
    DeleteSelection();
}

void MemoEditor::Paste()
{
    InsertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

void MemoEditor::InsertFromMimeData(const QMimeData* source)
{
    if (ReadOnly || !source || !source->hasText())
        return;
    InsertText(source->text());
}

void MemoEditor::SetPrimarySelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(FromAnsi(SelectedText()).remove(u'\r'), QClipboard::Selection);
}

std::unique_ptr<QMenu> MemoEditor::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const auto label = [](const char* text, QKeySequence::StandardKey key) {
        QString shown = QCoreApplication::translate("QWidgetTextControl", text);
        if (key != QKeySequence::UnknownKey &&
            !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
            shown += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
        return shown;
    };
    const auto add = [&](const char* text, QKeySequence::StandardKey key, const char* name,
                         bool enabled, auto&& slot) {
        QAction* action = menu->addAction(label(text, key), this, slot);
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        if (!icon.isNull())
            action->setIcon(icon);
    };
    const bool editable = !ReadOnly;
    if (editable) {
        add(QT_TRANSLATE_NOOP("QWidgetTextControl", "&Undo"), QKeySequence::Undo, "edit-undo",
            CanUndo(), [this] { Undo(); });
        add(QT_TRANSLATE_NOOP("QWidgetTextControl", "&Redo"), QKeySequence::Redo, "edit-redo",
            CanRedo(), [this] { Redo(); });
        menu->addSeparator();
        add(QT_TRANSLATE_NOOP("QWidgetTextControl", "Cu&t"), QKeySequence::Cut, "edit-cut",
            HasSelection(), [this] { Cut(); });
    }
    add(QT_TRANSLATE_NOOP("QWidgetTextControl", "&Copy"), QKeySequence::Copy, "edit-copy",
        HasSelection(), [this] { Copy(); });
    if (editable) {
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        add(QT_TRANSLATE_NOOP("QWidgetTextControl", "&Paste"), QKeySequence::Paste, "edit-paste",
            clip && clip->hasText(), [this] { Paste(); });
        add(QT_TRANSLATE_NOOP("QWidgetTextControl", "Delete"), QKeySequence::UnknownKey,
            "edit-delete", HasSelection(), [this] { DeleteSelection(); });
    }
    menu->addSeparator();
    add(QT_TRANSLATE_NOOP("QWidgetTextControl", "Select All"), QKeySequence::SelectAll,
        "select-all", store_.Size() != 0, [this] { SelectAll(); });
    return menu;
}

void MemoEditor::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    menu->exec(event->globalPos());
}

// --- mouse -----------------------------------------------------------------------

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
        if (tripleClick_.isActive() &&
            (event->position().toPoint() - tripleClickPoint_).manhattanLength() <
                QApplication::startDragDistance()) {
            // A third click takes the whole line.
            tripleClick_.stop();
            const auto [start, end] = LineSpan(pos);
            anchor_ = start;
            MoveCaret(end < store_.Size() ? end + 2 : end, true);
            SetPrimarySelection();
            return;
        }
        selectingWords_ = false;
        const auto [from, to] = SelectionRange();
        if (!(event->modifiers() & Qt::ShiftModifier) && pos >= from && pos < to) {
            // Pressed on the selection: it may be dragged away.
            dragFrom_ = event->position().toPoint();
            return;
        }
        MoveCaret(pos, event->modifiers() & Qt::ShiftModifier);
    } else if (event->button() == Qt::MiddleButton && !ReadOnly) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            MoveCaret(pos, false);
            InsertFromMimeData(clipboard->mimeData(QClipboard::Selection));
        }
    }
}

void MemoEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    QPoint point = event->position().toPoint();
    if (dragFrom_) {
        if ((point - *dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
            dragFrom_.reset();
            DragSelection();
        }
        return;
    }
    // Held past an edge, the text scrolls on by itself, a row at a time.
    selectAt_ = point;
    const bool outside = point.y() < 0 || point.y() >= viewport()->height();
    if (outside && !autoScroll_.isActive())
        autoScroll_.start(50, this);
    else if (!outside)
        autoScroll_.stop();
    SelectTo(point);
}

void MemoEditor::SelectTo(QPoint point)
{
    point.setY(std::clamp(point.y(), 0, viewport()->height() - 1));
    const std::size_t pos = PositionAt(point);
    if (selectingWords_) {
        const auto [from, to] = WordAt(pos);
        const auto [wordFrom, wordTo] = wordsFrom_;
        anchor_ = pos < wordFrom ? wordTo : wordFrom;
        MoveCaret(pos < wordFrom ? from : std::max(to, wordTo), true);
    } else {
        MoveCaret(pos, true);
    }
}

void MemoEditor::mouseReleaseEvent(QMouseEvent* event)
{
    autoScroll_.stop();
    if (dragFrom_) {
        // A click on the selection, not a drag: the caret goes there.
        dragFrom_.reset();
        MoveCaret(PositionAt(event->position().toPoint()), false);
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
        Change(from, to, {}, UndoHistory::Kind::Other);
}

void MemoEditor::wheelEvent(QWheelEvent* event)
{
    wheel_ += event->angleDelta().y();
    const int rows = wheel_ / 120 * QApplication::wheelScrollLines();
    wheel_ %= 120;
    if (rows != 0)
        ScrollRows(-rows);
    event->accept();
}

void MemoEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (ReadOnly || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void MemoEditor::dragMoveEvent(QDragMoveEvent* event)
{
    if (ReadOnly || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    dropAt_ = PositionAt(event->position().toPoint());
    if (event->source() == this && event->dropAction() == Qt::MoveAction) {
        const auto [from, to] = SelectionRange();
        if (*dropAt_ > from && *dropAt_ < to) {
            dropAt_.reset();
            event->ignore();
            viewport()->update();
            return;
        }
    }
    event->acceptProposedAction();
    viewport()->update();
}

void MemoEditor::dragLeaveEvent(QDragLeaveEvent*)
{
    dropAt_.reset();
    viewport()->update();
}

void MemoEditor::dropEvent(QDropEvent* event)
{
    dropAt_.reset();
    if (ReadOnly || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    std::size_t pos = PositionAt(event->position().toPoint());
    const QString text = event->mimeData()->text();
    if (event->source() == this && event->dropAction() == Qt::MoveAction) {
        const auto [from, to] = SelectionRange();
        if (pos >= from && pos <= to) {
            event->ignore();
            viewport()->update();
            return;
        }
        Change(from, to, {}, UndoHistory::Kind::Other);
        if (pos > to)
            pos -= to - from;
    }
    const std::size_t end = store_.Size();
    ReplaceText(pos, pos, text);
    anchor_ = pos;
    MoveCaret(pos + (store_.Size() - end), true);
    event->acceptProposedAction();
}

void MemoEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    CommitPreedit();
    const auto [from, to] = WordAt(PositionAt(event->position().toPoint()));
    anchor_ = from;
    MoveCaret(to, true);
    selectingWords_ = true;
    wordsFrom_ = {from, to};
    tripleClickPoint_ = event->position().toPoint();
    tripleClick_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    SetPrimarySelection();
}

// --- focus, caret blink, input methods ---------------------------------------------

void MemoEditor::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
}

void MemoEditor::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    viewport()->update();
}

void MemoEditor::RestartBlink()
{
    caretShown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash >= 2)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
    viewport()->update();
}

void MemoEditor::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        viewport()->update();
    } else if (event->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
    } else if (event->timerId() == autoScroll_.timerId()) {
        ScrollRows(selectAt_.y() < 0 ? -1 : 1);
        SelectTo(selectAt_);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

bool MemoEditor::OnPreedit(QPoint point) const
{
    // As Qt's editors count it: characters from the caret, the composition's own in
    // the caret's line.
    const std::size_t pos = PositionAt(point);
    if (preedit_.isEmpty() || pos < caret_)
        return false;
    if (pos == caret_)
        return true;
    if (pos <= LineSpan(caret_).second)
        return false;
    const std::size_t chars = pos - caret_ - (store_.CountLf(pos) - store_.CountLf(caret_));
    return chars <= static_cast<std::size_t>(preedit_.size());
}

void MemoEditor::CommitPreedit()
{
    if (preedit_.isEmpty())
        return;
    // The input method commits what it has; what it leaves is dropped.
    QGuiApplication::inputMethod()->commit();
    if (!preedit_.isEmpty()) {
        preedit_.clear();
        preeditFormats_.clear();
        TextChanged();
    }
}

void MemoEditor::inputMethodEvent(QInputMethodEvent* event)
{
    if (ReadOnly) {
        event->ignore();
        return;
    }
    // Input, committed or composed, takes the place of the selection.
    const bool input = !event->commitString().isEmpty() || event->replacementLength() != 0 ||
                       event->preeditString() != preedit_;
    if (input && HasSelection() &&
        (event->commitString().isEmpty() || event->replacementLength() != 0))
        DeleteSelection();
    if (!event->commitString().isEmpty() || event->replacementLength() != 0) {
        std::size_t from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
        if (event->replacementLength() != 0) {
            const auto start = static_cast<std::ptrdiff_t>(caret_) + event->replacementStart();
            from =
                FixPosition(store_, static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, start)));
            to = FixPosition(store_, from + static_cast<std::size_t>(event->replacementLength()));
        }
        preedit_.clear();
        ReplaceText(from, to, event->commitString());
    }
    preedit_ = event->preeditString();
    preeditCursor_ = static_cast<int>(preedit_.size());
    preeditFormats_.clear();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = attribute.start;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid()) {
                QTextLayout::FormatRange range;
                range.start = static_cast<int>(caret_ - ChunkAt(caret_).start) + attribute.start;
                range.length = attribute.length;
                range.format = format;
                preeditFormats_.append(range);
            }
        }
    }
    if (!preedit_.isEmpty() && preeditFormats_.isEmpty()) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(caret_ - ChunkAt(caret_).start);
        range.length = static_cast<int>(preedit_.size());
        range.format.setFontUnderline(true);
        preeditFormats_.append(range);
    }
    TextChanged();
    ShowCaret();
    event->accept();
}

QVariant MemoEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const Chunk chunk = ChunkAt(caret_);
    switch (query) {
    case Qt::ImEnabled:
        return !ReadOnly;
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorRectangle: {
        QRect rect = CharacterRect(caret_);
        rect.setWidth(1);
        return rect.translated(viewport()->pos());
    }
    case Qt::ImCursorPosition:
        return static_cast<int>(caret_ - chunk.start);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(anchor_, chunk.start, chunk.end) - chunk.start);
    case Qt::ImSurroundingText:
        return Decode(chunk.start, chunk.end - chunk.start);
    case Qt::ImCurrentSelection: {
        const auto [from, to] = SelectionRange();
        const std::size_t start = std::max(from, chunk.start), end = std::min(to, chunk.end);
        return start < end ? Decode(start, end - start) : QString();
    }
    case Qt::ImTextBeforeCursor:
        return Decode(chunk.start, caret_ - chunk.start);
    case Qt::ImTextAfterCursor:
        return Decode(caret_, chunk.end - caret_);
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(caret_);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
