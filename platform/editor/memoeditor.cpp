#include "memoeditor.h"

#include "caretmotion.h"
#include "keycommands.h"
#include "memoaccessible.h"
#include "qtext.h"
#include "textfile.h"
#include "wordrules.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyleHints>
#include <algorithm>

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
    TextReplaced();
}

void MemoEditor::SetText(ReadBuffer text)
{
    store_.Assign(std::move(text));
    TextReplaced();
}

void MemoEditor::TextReplaced()
{
    history_.Clear();
    caret_ = anchor_ = top_ = 0;
    wantedX_ = -1;
    selectingWords_ = selectingLines_ = false;
    layout_.SetPreedit(0, {}, 0, {});
    Relayout();
    TellTextReplaced(this);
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
    if (pos != caret_)
        pageY_.reset();
    caret_ = pos;
    if (!select)
        anchor_ = pos;
    if (!keepX)
        wantedX_ = -1;
    ShowCaret();
    TellCaretMoved(this);
}

void MemoEditor::SelectInView(std::size_t anchor, std::size_t caret)
{
    if (caret != caret_)
        pageY_.reset();
    anchor_ = anchor;
    caret_ = caret;
    wantedX_ = -1;
    RestartBlink();
    TellCaretMoved(this);
}

void MemoEditor::ShowCaret()
{
    if (!holdView_)
        ShowPosition(caret_);
    RestartBlink();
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
        const bool mine = WinsOverShortcuts(CommandOf(key, WantTabs).command);
        if (mine) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void MemoEditor::keyPressEvent(QKeyEvent* event)
{
    if (Execute(CommandOf(event, WantTabs), event->text()))
        event->accept();
    else
        event->ignore();
}

bool MemoEditor::Execute(const KeyCommand& key, const QString& text)
{
    const Command command = key.command;
    if (command == Command::None || (ReadOnly && ChangesText(command)))
        return false;
    if (command == Command::PageDown || command == Command::PageUp) {
        MovePage(command == Command::PageDown, key.select);
        return true;
    }
    if (IsMove(command)) {
        const CaretPlace to =
            CaretAfter(command, key.select, {caret_, anchor_, wantedX_}, store_, layout_);
        wantedX_ = to.wantedX;
        anchor_ = to.anchor;
        MoveCaret(to.caret, true, true);
        return true;
    }
    const auto [from, to] = SelectionRange();
    switch (command) {
    case Command::Copy:
        Copy();
        break;
    case Command::SelectAll:
        SelectAll();
        break;
    case Command::Undo:
        Undo();
        break;
    case Command::Redo:
        Redo();
        break;
    case Command::Cut:
        Cut();
        break;
    case Command::Paste:
        Paste();
        break;
    case Command::Delete:
        if (HasSelection())
            DeleteSelection();
        else if (caret_ < store_.Size())
            DeleteChar(caret_, NextChar(store_, caret_));
        wantedX_ = -1; // up and down aim from here on, deleted or not, as in Qt's editors
        break;
    case Command::Backspace:
        if (HasSelection())
            DeleteSelection();
        else if (caret_ > 0)
            DeleteChar(PreviousChar(store_, caret_), caret_);
        wantedX_ = -1;
        break;
    // Qt's editors select the word and delete the selection: where the page keys keep
    // the caret is forgotten as the caret comes back from the word's end, but not when
    // the word is before it.
    case Command::DeleteWordRight: {
        const bool selected = HasSelection();
        Change(from, selected ? to : NextWord(store_, caret_), {}, UndoHistory::Kind::Other);
        if (!selected)
            pageY_.reset();
        wantedX_ = -1;
        break;
    }
    case Command::DeleteWordLeft: {
        const bool selected = HasSelection();
        const std::optional<int> pageY = pageY_;
        Change(selected ? from : PreviousWord(store_, caret_), to, {}, UndoHistory::Kind::Other);
        if (!selected)
            pageY_ = pageY;
        wantedX_ = -1;
        break;
    }
    case Command::Return:
        if (!WantReturns)
            return false;
        Change(from, to, "\r\n", UndoHistory::Kind::Other);
        break;
    case Command::Tab:
        Change(from, to, "\t", UndoHistory::Kind::Typing);
        break;
    case Command::Type:
        Change(from, to, ToAnsi(KeepToCodePage(text)), UndoHistory::Kind::Typing);
        break;
    default:
        return false;
    }
    // An editing key brings the caret into view, whether or not it changed anything,
    // as in Qt's own editors (Copy and Select All leave the view).
    if (command != Command::Copy && command != Command::SelectAll)
        ShowCaret();
    return true;
}

// --- editing ---------------------------------------------------------------------

void MemoEditor::Apply(std::size_t pos, std::size_t removed, const TextStore::Pieces& pieces,
                       bool keepStart)
{
    const TextChangeNote note = NoteTextChange(*this, pos, removed);
    // A line break gone or come reaches beyond the line; CR and LF come in pairs.
    const auto breakIn = [this](std::size_t from, std::size_t count) {
        return count != 0 && store_.Find(from, '\r', count) != TextStore::npos;
    };
    const bool breakRemoved = breakIn(pos, removed);
    // (A change of several steps keeps the number from before its first.)
    const std::optional<TopNumber> topNumber = holdView_ ? std::nullopt : NumberTop(pos);
    store_.Replace(pos, removed, pieces);
    const std::size_t inserted = TextStore::SizeOf(pieces);
    layout_.Replaced(pos, removed, inserted, breakRemoved || breakIn(pos, inserted));
    // The double-clicked word and the triple-clicked line follow the text as a cursor on
    // them would: what is removed takes their ends to the change, what is inserted there
    // goes before them unless they keep their place.
    for (std::size_t* end :
         {&wordsFrom_.first, &wordsFrom_.second, &linesFrom_.first, &linesFrom_.second}) {
        if (*end > pos + removed || (*end >= pos && !keepStart))
            *end = std::max(*end, pos + removed) - removed + inserted;
        else if (*end >= pos)
            *end = pos;
    }
    selectingWords_ = selectingWords_ && wordsFrom_.first != wordsFrom_.second;
    selectingLines_ = selectingLines_ && linesFrom_.first != linesFrom_.second;
    if (topNumber)
        RenumberTop(*topNumber);
    AlignTop();
    TellTextChanged(this, note, pos, inserted);
}

void MemoEditor::Change(std::size_t from, std::size_t to, std::string_view bytes,
                        UndoHistory::Kind kind)
{
    if (from == to && bytes.empty())
        return;
    const TextStore::Pieces inserted = store_.Add(bytes);
    history_.Record({.pos = from,
                     .removed = store_.Slice(from, to - from),
                     .inserted = inserted,
                     .kind = kind,
                     .removedBackward = from != to && caret_ < anchor_},
                    store_);
    Apply(from, to - from, inserted);
    MoveCaret(from + bytes.size(), false);
}

void MemoEditor::DeleteChar(std::size_t from, std::size_t to)
{
    // A line break deleted is a step of its own.
    Change(from, to, {}, to - from == 1 ? UndoHistory::Kind::Delete : UndoHistory::Kind::Other);
}

void MemoEditor::ReplaceText(std::size_t from, std::size_t to, const QString& text,
                             UndoHistory::Kind kind)
{
    AnsiString bytes =
        ToAnsi(KeepToCodePage(QString(text).replace(QChar::ParagraphSeparator, u'\n')));
    if (!FollowsReadingRules(bytes))
        bytes = ApplyReadingRules(bytes);
    from = FixPosition(store_, from);
    to = FixPosition(store_, to);
    const std::size_t start = std::min(from, to), end = std::max(from, to);
    Change(start, end, bytes, kind);
}

void MemoEditor::InsertText(const QString& text)
{
    ReplaceText(anchor_, caret_, text, UndoHistory::Kind::Paste);
}

void MemoEditor::Undo()
{
    if (!CanUndo())
        return;
    const UndoHistory::Edit& edit = history_.Undo();
    const std::size_t size = TextStore::SizeOf(edit.inserted);
    // Qt's editors put the caret after what comes back; but a paste, nothing replaced, at
    // the very start of the text takes it to the start of the line after the first (the
    // end of a text of one line).
    const bool firstLine =
        edit.kind == UndoHistory::Kind::Paste && edit.pos == 0 && edit.removed.empty();
    Apply(edit.pos, size, edit.removed, edit.removedBackward);
    std::size_t caret = edit.pos + TextStore::SizeOf(edit.removed);
    if (edit.kind == UndoHistory::Kind::Move && edit.movedBack)
        caret = edit.pos; // where it was dropped, as in Qt's editors
    if (firstLine) {
        const std::size_t lf = store_.Find(0, '\n');
        caret = lf == TextStore::npos ? store_.Size() : lf + 1;
    }
    MoveCaret(caret, false);
}

void MemoEditor::Redo()
{
    if (!CanRedo())
        return;
    const UndoHistory::Edit& edit = history_.Redo();
    Apply(edit.pos, TextStore::SizeOf(edit.removed), edit.inserted);
    // After what was typed or dropped.
    MoveCaret(edit.pos + TextStore::SizeOf(edit.inserted) - (edit.movedBack ? edit.passed : 0),
              false);
}

void MemoEditor::DeleteSelection()
{
    const auto [from, to] = SelectionRange();
    Change(from, to, {}, UndoHistory::Kind::Other);
}

void MemoEditor::SelectAll()
{
    // Where the page keys keep the caret stays too, as in Qt's editors.
    const std::optional<int> pageY = pageY_;
    SelectInView(0, store_.Size());
    pageY_ = pageY;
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
        SelectTo(selectAt_);
        if (selectAt_.y() < 0 || selectAt_.y() >= viewport()->height())
            ScrollRows(selectAt_.y() < 0 ? -1 : 1);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}
