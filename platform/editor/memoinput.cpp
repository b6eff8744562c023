// What the memo tells an input method, and the text it composes.
#include "memoeditor.h"

#include "qtext.h"
#include "wordrules.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QScopedValueRollback>
#include <QTextCharFormat>
#include <algorithm>

bool MemoEditor::OnPreedit(QPoint point) const
{
    // As Qt's editors count it: characters from the caret, the composition's own in
    // the caret's line.
    const QString& preedit = Preedit();
    const std::size_t pos = PositionAt(point);
    if (preedit.isEmpty() || pos < Caret())
        return false;
    if (pos == Caret())
        return true;
    if (pos <= Layout().LineSpan(Caret()).second)
        return false;
    const std::size_t chars = pos - Caret() - (Store().CountLf(pos) - Store().CountLf(Caret()));
    return chars <= static_cast<std::size_t>(preedit.size());
}

void MemoEditor::SetPreedit(const QString& text, int cursor,
                            const QList<QTextLayout::FormatRange>& formats)
{
    typesetter_.SetPreedit(text, formats);
    Layout().SetPreedit(Caret(), static_cast<int>(text.size()), cursor);
}

void MemoEditor::CommitPreedit()
{
    if (Preedit().isEmpty())
        return;
    // The input method commits what it has; what it leaves is dropped.
    QGuiApplication::inputMethod()->commit();
    if (!Preedit().isEmpty()) {
        SetPreedit({}, 0, {});
        AlignTop(); // the rows it took are gone, the scroll range with them
    }
}

void MemoEditor::inputMethodEvent(QInputMethodEvent* event)
{
    if (ReadOnly) {
        event->ignore();
        return;
    }
    // As one change: the view follows the caret once, the composition in place, as in
    // Qt's editors, and the row at the top keeps its number through it all.
    std::size_t changeFrom = SelectionRange().first;
    if (event->replacementLength() != 0)
        changeFrom = std::min(
            changeFrom, FixPosition(Store(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(
                                                 0, static_cast<std::ptrdiff_t>(Caret()) +
                                                        event->replacementStart()))));
    const std::optional<TopRows> topRows = CountTopRows(changeFrom);
    const QScopedValueRollback compoundChange(compoundChange_, true);
    // Input, committed or composed, takes the place of the selection.
    const bool input = !event->commitString().isEmpty() || event->replacementLength() != 0 ||
                       event->preeditString() != Preedit();
    if (input && HasSelection() &&
        (event->commitString().isEmpty() || event->replacementLength() != 0))
        DeleteSelection();
    if (!event->commitString().isEmpty() || event->replacementLength() != 0) {
        std::size_t from = std::min(Anchor(), Caret()), to = std::max(Anchor(), Caret());
        if (event->replacementLength() != 0) {
            const auto start = static_cast<std::ptrdiff_t>(Caret()) + event->replacementStart();
            from =
                FixPosition(Store(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, start)));
            to = FixPosition(Store(), from + static_cast<std::size_t>(event->replacementLength()));
        }
        SetPreedit({}, 0, {});
        ReplaceText(from, to, event->commitString());
    }
    // Formats are given in the preedit's own positions.
    const QString preedit = event->preeditString();
    int cursor = static_cast<int>(preedit.size());
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            cursor = attribute.start;
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid()) {
                QTextLayout::FormatRange range;
                range.start = attribute.start;
                range.length = attribute.length;
                range.format = format;
                formats.append(range);
            }
        }
    }
    if (!preedit.isEmpty() && formats.isEmpty()) {
        QTextLayout::FormatRange range;
        range.start = 0;
        range.length = static_cast<int>(preedit.size());
        range.format.setFontUnderline(true);
        formats.append(range);
    }
    SetPreedit(preedit, cursor, formats);
    compoundChange_ = false;
    if (topRows)
        RestoreTop(*topRows);
    AlignTop();
    ShowCaret();
    event->accept();
}

QVariant MemoEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // A long line is laid out in pieces; text and positions below share this piece's start, so
    // they agree.
    const TextLayout::Chunk chunk = Layout().ChunkAt(Caret());
    switch (query) {
    case Qt::ImEnabled:
        return !ReadOnly;
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorRectangle: {
        QRect rect = CharacterRect(Caret());
        rect.setWidth(1);
        return rect.translated(viewport()->pos());
    }
    case Qt::ImCursorPosition:
        return static_cast<int>(Caret() - chunk.start);
    case Qt::ImAnchorPosition:
        // An anchor outside the piece is moved to its nearer edge: with a piece from 100 to 200,
        // anchor 50 gives 0.
        return static_cast<int>(std::clamp(Anchor(), chunk.start, chunk.end) - chunk.start);
    case Qt::ImSurroundingText:
        return FromStore(Store(), chunk.start, chunk.end - chunk.start);
    case Qt::ImCurrentSelection: {
        const auto [from, to] = SelectionRange();
        const std::size_t start = std::max(from, chunk.start), end = std::min(to, chunk.end);
        return start < end ? FromStore(Store(), start, end - start) : QString();
    }
    case Qt::ImTextBeforeCursor:
        return FromStore(Store(), chunk.start, Caret() - chunk.start);
    case Qt::ImTextAfterCursor:
        return FromStore(Store(), Caret(), chunk.end - Caret());
    case Qt::ImAbsolutePosition:
        // Counted from the start of the whole text, unlike the cursor position above.
        return static_cast<qlonglong>(Caret());
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
