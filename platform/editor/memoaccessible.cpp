/*
 * Presents the memo editor to assistive technology as editable text and tells it of caret and text
 * changes. Two ways of counting meet here: clients count characters, with a CR LF as one, while
 * the editor and its store count bytes. CharOf and ByteOf convert between them, Chars reads a
 * range of characters, and Unit finds the word, row, sentence or line around an offset. A text
 * change is told in two calls: NoteTextChange before the store changes, then TellTextChanged with
 * that note afterwards.
 */
#include "memoaccessible.h"

#include "memoeditor.h"
#include "qtext.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface
{
public:
    explicit MemoAccessible(MemoEditor* editor)
        : QAccessibleWidget(editor, QAccessible::EditableText)
    {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        // Tested at each query, so a read-only editor offers its text but not the interface for
        // editing it.
        if (type == QAccessible::EditableTextInterface && !Editor()->ReadOnly)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !Editor()->ReadOnly;
        state.readOnly = Editor()->ReadOnly;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return Chars(0, characterCount());
        return QAccessibleWidget::text(kind);
    }

    void setText(QAccessible::Text kind, const QString& text) override
    {
        // These bounds are already bytes of the store, so they are not converted.
        if (kind == QAccessible::Value && !Editor()->ReadOnly)
            Editor()->ReplaceText(0, Editor()->Store().Size(), text);
        else
            QAccessibleWidget::setText(kind, text);
    }

    // --- text ---

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !Editor()->HasSelection())
            return;
        const auto [from, to] = Editor()->SelectionRange();
        *start = CharOf(from);
        *end = CharOf(to);
    }
    int selectionCount() const override { return Editor()->HasSelection() ? 1 : 0; }
    // There is one selection at most, so adding one replaces it.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        // Collapses the selection onto the caret, which stays where it is.
        if (index == 0)
            Editor()->SetSelection(Editor()->Caret(), Editor()->Caret());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            Editor()->SetSelection(ByteOf(start), ByteOf(end));
    }

    int cursorPosition() const override { return CharOf(Editor()->Caret()); }
    void setCursorPosition(int position) override
    {
        const std::size_t pos = ByteOf(position);
        Editor()->SetSelection(pos, pos);
    }

    QString text(int startOffset, int endOffset) const override
    {
        return Chars(startOffset, endOffset);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override
    {
        const int count = characterCount();
        *start = *end = -1;
        if (offset < 0 || offset > count)
            return {};
        // At the very end: no character, else the last unit, unless that is the empty
        // line after a break; as Qt's editors answer.
        const std::size_t size = Editor()->Store().Size();
        // With "ab", offset 2 is read as 1 and a line query gives "ab"; with "ab\r\n", offset 3 is
        // kept and gives the empty last line. The test for an offset above 0 must come before
        // At(size - 1), which would wrap on an empty text.
        if (offset == count && boundary != QAccessible::NoBoundary &&
            boundary != QAccessible::CharBoundary && boundary != QAccessible::WordBoundary &&
            offset > 0 && Editor()->Store().At(size - 1) != '\n')
            offset = offset - 1;
        Unit(offset, boundary, start, end);
        return Chars(*start, *end);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override
    {
        *start = *end = -1;
        if (offset < 0 || offset > characterCount())
            return {};
        int at = 0, upto = 0;
        Unit(offset, boundary, &at, &upto);
        // A unit that starts the text has none before it, and the offsets stay -1.
        if (at <= 0)
            return {};
        // The character just before this unit belongs to the previous one. For a paragraph that is
        // the line break, which Paragraph counts with the line it ends.
        Unit(at - 1, boundary, start, end);
        return Chars(*start, *end);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override
    {
        *start = *end = -1;
        const int count = characterCount();
        if (offset < 0 || offset > count)
            return {};
        int at = 0, upto = 0;
        Unit(offset, boundary, &at, &upto);
        // The first unit that starts after this one: a word is looked for past spaces, a
        // line or paragraph may be empty (the last one too).
        const bool empties =
            boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary;
        // In "a\r\n\r\nb" the paragraph at offset 0 is [0, 1). Offset 1, the break, gives that
        // same paragraph and is passed over; offset 2 gives the empty paragraph [2, 2), which is
        // the answer. Starting at `offset + 1` at least moves on from an empty unit, and the extra
        // turn at `count` reaches an empty last line.
        for (int next = std::max(upto, offset + 1); next < count + (empties ? 1 : 0); ++next) {
            Unit(next, boundary, start, end);
            if (*start >= upto && (*end > *start || (empties && *start > at)))
                return Chars(*start, *end);
        }
        *start = *end = -1;
        return {};
    }

    int characterCount() const override { return CharOf(Editor()->Store().Size()); }

    QRect characterRect(int offset) const override
    {
        const QRect rect = Editor()->CharacterRect(ByteOf(offset));
        if (rect.isNull())
            return {};
        // The editor's rectangle is relative to its viewport; accessibility clients expect screen
        // coordinates.
        return rect.translated(Editor()->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = Editor()->viewport()->mapFromGlobal(point);
        if (!Editor()->viewport()->rect().contains(local))
            return -1;
        return CharOf(Editor()->PositionAt(local));
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The end is shown first and the start last, so that the start is what stays in view when
        // both do not fit.
        Editor()->ShowPosition(ByteOf(endIndex));
        Editor()->ShowPosition(ByteOf(startIndex));
    }

    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        (void)offset;
        // The whole text is reported as one run without attributes, whatever the offset.
        return {};
    }

    // --- editable text ---

    void deleteText(int startOffset, int endOffset) override
    {
        Editor()->ReplaceText(ByteOf(startOffset), ByteOf(endOffset), QString());
    }
    void insertText(int offset, const QString& text) override
    {
        // Equal ends make an empty range, so nothing is removed.
        Editor()->ReplaceText(ByteOf(offset), ByteOf(offset), text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        Editor()->ReplaceText(ByteOf(startOffset), ByteOf(endOffset), text);
    }

private:
    MemoEditor* Editor() const { return static_cast<MemoEditor*>(widget()); }

    int CharOf(std::size_t pos) const
    {
        // Leaves out the LF of each break before `pos`: in "ab\r\ncd" the c is byte 4 with one LF
        // before it, so character 3.
        return static_cast<int>(pos - Editor()->Store().CountLf(pos));
    }
    std::size_t ByteOf(int offset) const
    {
        // A negative offset is taken as 0; the cast alone would make it a huge position.
        return Editor()->Store().PositionOfChar(static_cast<std::size_t>(std::max(offset, 0)));
    }

    // The characters [start, end), a CR LF as one line break.
    QString Chars(int start, int end) const
    {
        if (end <= start)
            return {};
        const std::size_t from = ByteOf(start), to = ByteOf(end);
        // Removing the CRs leaves one LF per break, so the string's length agrees with the
        // character offsets.
        return FromAnsi(Editor()->Store().Text(from, to - from)).remove(u'\r');
    }

    // The unit of text holding the character at `offset`.
    void Unit(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const
    {
        // The whole text is the starting range, and NoBoundary leaves it so.
        const std::size_t size = Editor()->Store().Size();
        const std::size_t pos = ByteOf(offset);
        std::size_t from = 0, to = size;
        switch (boundary) {
        case QAccessible::CharBoundary:
            from = pos;
            // A CR takes its LF along, so the break stays whole. At the end of the text the range
            // is empty.
            to = pos < size ? pos + (Editor()->Store().At(pos) == '\r' ? 2 : 1) : pos;
            break;
        case QAccessible::WordBoundary:
            // The word a double-click takes there.
            std::tie(from, to) = Editor()->WordAt(pos);
            break;
        case QAccessible::LineBoundary:
            // The row on screen, without the line break after it; a row that wraps on,
            // without its last character (where it wraps), as Qt's editors read it.
            std::tie(from, to) = Editor()->RowAround(pos);
            // A row that ends before its line does is one that wraps: [0, 10) of a line ending at
            // 25 becomes [0, 9). An empty row is left alone.
            if (to < Paragraph(pos).second && to > from)
                --to;
            break;
        case QAccessible::SentenceBoundary: {
            // Within the line, as Qt's editors find sentences.
            std::tie(from, to) = Paragraph(pos);
            // Positions in this string are used as byte offsets from the line's start, which needs
            // one UTF-16 unit for each byte of the store.
            const QString line = FromAnsi(Editor()->Store().Text(from, to - from));
            QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, line);
            const auto at = static_cast<qsizetype>(pos - from);
            sentences.setPosition(at);
            qsizetype previous = at;
            // An offset at the start of a sentence keeps it; from elsewhere the finder steps back
            // to the start. The finder then stands at that start, so the next boundary is the end
            // of the same sentence.
            if (!(sentences.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
                previous = sentences.toPreviousBoundary();
            const qsizetype next = sentences.toNextBoundary();
            // `to` must be set before `from` moves, as both boundaries count from the line's
            // start. With the line at 100 and boundaries 10 and 25 this gives [110, 125); the
            // other order would end at 135.
            if (next != -1)
                to = from + static_cast<std::size_t>(next);
            if (previous != -1)
                from += static_cast<std::size_t>(previous);
            break;
        }
        case QAccessible::ParagraphBoundary:
            std::tie(from, to) = Paragraph(pos);
            break;
        case QAccessible::NoBoundary:
            break;
        }
        *start = CharOf(from);
        *end = CharOf(to);
    }

    // The line holding `pos`, without its break.
    std::pair<std::size_t, std::size_t> Paragraph(std::size_t pos) const
    {
        const TextStore& store = Editor()->Store();
        // FindBack looks strictly before `pos` and Find from `pos` on, so a position at a CR
        // belongs to the line it ends. `pos` must not stand between a CR and its LF, or Find would
        // run on to the next line's CR.
        const std::size_t lf = store.FindBack(pos, '\n');
        const std::size_t cr = store.Find(pos, '\r');
        return {lf == TextStore::npos ? 0 : lf + 1, cr == TextStore::npos ? store.Size() : cr};
    }
};

} // namespace

QAccessibleInterface* MemoAccessibleFactory(const QString& className, QObject* object)
{
    // The class name and widget test come before the cast, which checks nothing itself. Null for
    // other objects means there is no interface from here.
    if (className == QLatin1String("MemoEditor") && object && object->isWidgetType())
        return new MemoAccessible(static_cast<MemoEditor*>(object));
    return nullptr;
}

void TellCaretMoved(MemoEditor* editor)
{
    // With no assistive technology listening, the counting of line breaks is spared.
    if (!QAccessible::isActive())
        return;
    const TextStore& store = editor->Store();
    const auto charOf = [&store](std::size_t pos) {
        return static_cast<int>(pos - store.CountLf(pos));
    };
    if (editor->HasSelection()) {
        const auto [from, to] = editor->SelectionRange();
        QAccessibleTextSelectionEvent selection(editor, charOf(from), charOf(to));
        // The event puts the cursor at the selection's end by default, but the caret may be at its
        // start.
        selection.setCursorPosition(charOf(editor->Caret()));
        QAccessible::updateAccessibility(&selection);
    }
    QAccessibleTextCursorEvent cursor(editor, charOf(editor->Caret()));
    QAccessible::updateAccessibility(&cursor);
}

TextChangeNote NoteTextChange(const MemoEditor& editor, std::size_t pos, std::size_t removed)
{
    if (!QAccessible::isActive())
        return {};
    const TextStore& store = editor.Store();
    // Must run before the change, while the removed text is still in the store. The character
    // position stays right afterwards, since the text before `pos` is not touched by the change.
    return {true, static_cast<int>(pos - store.CountLf(pos)),
            FromStore(store, pos, removed).remove(u'\r')};
}

void TellTextChanged(MemoEditor* editor, const TextChangeNote& note, std::size_t pos,
                     std::size_t inserted)
{
    // Nothing was noted before the change, so there is no old text to report, even if
    // accessibility has become active since.
    if (!note.told)
        return;
    // Read after the change, when the new text is in the store at `pos`.
    const QString newText = FromStore(editor->Store(), pos, inserted).remove(u'\r');
    QAccessibleTextUpdateEvent event(editor, note.charPos, note.oldText, newText);
    QAccessible::updateAccessibility(&event);
}

void TellTextReplaced(MemoEditor* editor)
{
    if (!QAccessible::isActive())
        return;
    // Carries no text, old or new: it says that the content changed without converting the whole
    // of it.
    QAccessibleTextUpdateEvent event(editor, 0, QString(), QString());
    QAccessible::updateAccessibility(&event);
}
