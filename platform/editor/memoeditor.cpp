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
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <algorithm>

namespace {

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
    layout_.SetFont(font());
}

MemoEditor::~MemoEditor() = default;

// --- text -------------------------------------------------------------------------

void MemoEditor::SetText(AnsiString text)
{
    store_.Assign(std::move(text));
    history_.Clear();
    caret_ = anchor_ = top_ = 0;
    wantedX_ = -1;
    layout_.SetPreedit(0, {}, 0, {});
    Relayout();
    if (Observed()) {
        QAccessibleTextUpdateEvent event(this, 0, QString(), QString());
        QAccessible::updateAccessibility(&event);
    }
}

void MemoEditor::SetWordWrap(bool wrap)
{
    wordWrap_ = wrap;
    layout_.SetWrap(wrap);
    Relayout();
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

// --- caret and keys --------------------------------------------------------------

std::pair<std::size_t, std::size_t> MemoEditor::WordAt(std::size_t pos) const
{
    const auto [lineStart, lineEnd] = layout_.LineSpan(pos);
    return ::WordAt(store_, pos, lineStart, lineEnd);
}

void MemoEditor::MoveCaret(std::size_t pos, bool select, bool keepX)
{
    history_.Seal();
    PlaceCaret(pos, select, keepX);
}

void MemoEditor::PlaceCaret(std::size_t pos, bool select, bool keepX)
{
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
        Row row = layout_.RowAt(caret_);
        const bool down = found->kind == Down || found->kind == PageDown;
        const int count = found->kind == Down || found->kind == Up ? 1 : VisibleRows();
        int moved = 0;
        while (moved < count && (down ? layout_.NextRow(row) : layout_.PreviousRow(row)))
            ++moved;
        pos = moved == 0 ? caret_ : PositionInRow(row, wantedX_);
        if (count > 1)
            ScrollRows(down ? moved : -moved);
        MoveCaret(pos, select, true);
        return true;
    }
    case Home:
        pos = layout_.RowStart(layout_.RowAt(caret_));
        break;
    case End: {
        // Before the space a row wraps at, so as to stay on it.
        const Row row = layout_.RowAt(caret_);
        pos = layout_.RowEnd(row);
        if (layout_.Wraps(row) && pos > layout_.RowStart(row) &&
            ClassOf(store_.At(pos - 1)) == CharClass::Space)
            --pos;
        break;
    }
    case LineHome:
        pos = layout_.LineSpan(caret_).first;
        break;
    case LineEnd:
        pos = layout_.LineSpan(caret_).second;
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
        oldText = FromStore(store_, pos, removed).remove(u'\r');
    }
    // A line break gone or come reaches beyond the line; CR and LF come in pairs.
    const auto breakIn = [this](std::size_t from, std::size_t count) {
        return count != 0 && store_.Find(from, '\r', count) != TextStore::npos;
    };
    const bool breakRemoved = breakIn(pos, removed);
    store_.Replace(pos, removed, pieces);
    const std::size_t inserted = TextStore::SizeOf(pieces);
    layout_.Replaced(pos, removed, inserted, breakRemoved || breakIn(pos, inserted));
    AlignTop();
    if (accessible) {
        const QString newText = FromStore(store_, pos, TextStore::SizeOf(pieces)).remove(u'\r');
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
    if (!CanUndo())
        return;
    const UndoHistory::Edit& edit = history_.Undo();
    Apply(edit.pos, TextStore::SizeOf(edit.inserted), edit.removed);
    // The caret goes after what comes back, as in Qt's own editors.
    MoveCaret(edit.pos + TextStore::SizeOf(edit.removed), false);
}

void MemoEditor::Redo()
{
    if (!CanRedo())
        return;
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
    anchor_ = 0;
    MoveCaret(store_.Size(), true);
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
    const std::size_t pos = PositionAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        if (tripleClick_.isActive() &&
            (event->position().toPoint() - tripleClickPoint_).manhattanLength() <
                QApplication::startDragDistance()) {
            // A third click takes the whole line.
            tripleClick_.stop();
            const auto [start, end] = layout_.LineSpan(pos);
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
    const auto [from, to] = WordAt(PositionAt(event->position().toPoint()));
    anchor_ = from;
    MoveCaret(to, true);
    selectingWords_ = true;
    wordsFrom_ = {from, to};
    tripleClickPoint_ = event->position().toPoint();
    tripleClick_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    SetPrimarySelection();
}

// --- focus, caret blink ---------------------------------------------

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
