#include "memoeditor.h"

#include "caretmotion.h"
#include "memoaccessible.h"
#include "qtext.h"
#include "qtkeys.h"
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
    typesetter_.SetFont(font());
}

MemoEditor::~MemoEditor() = default;

// --- text -------------------------------------------------------------------------

void MemoEditor::SetText(AnsiString text)
{
    controller_.Assign(std::move(text));
    TextReplaced();
}

void MemoEditor::SetText(ReadBuffer text)
{
    controller_.Assign(std::move(text));
    TextReplaced();
}

void MemoEditor::TextReplaced()
{
    top_ = 0;
    clickUnits_.Clear();
    typesetter_.SetPreedit({}, {});
    Layout().SetPreedit(0, 0, 0);
    Relayout();
    TellTextReplaced(this);
}

void MemoEditor::SetWordWrap(bool wrap)
{
    Layout().SetWrap(wrap);
    Relayout();
}

// --- caret and keys --------------------------------------------------------------

std::pair<std::size_t, std::size_t> MemoEditor::WordAt(std::size_t pos) const
{
    // The line's span is handed on as the bounds of the search. The :: is needed because the
    // member hides the free function of the same name.
    const auto [lineStart, lineEnd] = Layout().LineSpan(pos);
    return ::WordAt(Store(), pos, lineStart, lineEnd);
}

void MemoEditor::CaretSet(bool moved, bool show)
{
    // A call that leaves the caret in place, such as one that only brings the anchor to it, keeps
    // the page keys' place.
    if (moved)
        pageY_.reset();
    if (show)
        ShowCaret();
    else
        RestartBlink();
    // Told even when the caret stayed, since the anchor, and so the selection, may have changed.
    TellCaretMoved(this);
}

void MemoEditor::ShowCaret()
{
    if (!compoundChange_)
        ShowPosition(Caret());
    RestartBlink();
}

bool MemoEditor::event(QEvent* event)
{
    // Tab moves the focus unless the memo takes tabs.
    if (event->type() == QEvent::KeyPress && WantTabs) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget::event would try Tab as a focus move before any key handler saw it, so the key
        // is handed over directly. Tab with Shift, Ctrl or Alt still takes the usual way.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The editor's own keys win over shortcuts of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting a ShortcutOverride makes Qt send the key on as an ordinary KeyPress instead of
        // firing the shortcut.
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
    if (ReadOnly && ChangesText(key.command))
        return false;
    if (key.command == Command::Return && !WantReturns)
        return false;
    return DispatchKey(key, Utf16View(text), *this);
}

void MemoEditor::PageKey(bool down, bool select)
{
    MovePage(down, select);
    if (select)
        SetPrimarySelection();
}

void MemoEditor::MoveKey(Command move, bool select)
{
    controller_.Move(move, select);
    // A selection made with the keys goes to the X11 selection too, as in Qt's editors.
    if (select)
        SetPrimarySelection();
}

// The view stays, as in Qt's own editors.
void MemoEditor::CopyKey()
{
    Copy();
}

void MemoEditor::SelectAllKey()
{
    SelectAll();
}

// An editing key (this and the keys below) brings the caret into view, whether or not it
// changed anything, as in Qt's own editors.
void MemoEditor::UndoKey()
{
    Undo();
    ShowCaret();
}

void MemoEditor::RedoKey()
{
    Redo();
    ShowCaret();
}

void MemoEditor::CutKey()
{
    Cut();
    ShowCaret();
}

void MemoEditor::PasteKey()
{
    Paste();
    ShowCaret();
}

void MemoEditor::EditKey(Command edit, std::u16string_view text)
{
    const bool selected = HasSelection();
    const std::optional<int> pageY = pageY_;
    controller_.EditByKey(edit, text);
    // Qt's editors delete a word by selecting it: where the page keys keep the caret is
    // forgotten as the caret comes back from the word's end, but not when the word is
    // before it.
    if (edit == Command::DeleteWordRight && !selected)
        pageY_.reset();
    if (edit == Command::DeleteWordLeft && !selected)
        pageY_ = pageY;
    ShowCaret();
}

// --- editing ---------------------------------------------------------------------

void MemoEditor::TextChanging(std::size_t pos, std::size_t removed)
{
    changeNote_ = NoteTextChange(*this, pos, removed);
    // (A change of several steps keeps the number from before its first.)
    changeTop_ = compoundChange_ ? std::nullopt : CountTopRows(pos);
}

void MemoEditor::TextChanged(std::size_t pos, std::size_t removed, std::size_t inserted,
                             bool keepStart)
{
    clickUnits_.TextChanged(pos, removed, inserted, keepStart);
    if (changeTop_)
        RestoreTop(*changeTop_);
    AlignTop();
    TellTextChanged(this, changeNote_, pos, inserted);
}

void MemoEditor::InsertText(const QString& text)
{
    ReplaceText(Anchor(), Caret(), text, UndoHistory::Origin::Paste);
}

void MemoEditor::DeleteSelection()
{
    controller_.DeleteSelection();
}

void MemoEditor::SelectAll()
{
    // Where the page keys keep the caret stays while the caret does: a caret taken to the
    // end is paged from there, as in Qt's editors since 6.8.
    const std::optional<int> pageY = pageY_;
    const std::size_t caret = Caret();
    controller_.SelectInView(0, Store().Size());
    if (Caret() == caret)
        pageY_ = pageY;
    SetPrimarySelection();
}

void MemoEditor::Copy() const
{
    // With nothing selected the clipboard keeps what it has. CR LF goes out as a bare LF, and
    // ReplaceText makes it CR LF again on the way in.
    if (HasSelection())
        QGuiApplication::clipboard()->setText(FromAnsi(SelectedText()).remove(u'\r'));
}

void MemoEditor::Cut()
{
    if (!HasSelection())
        return;
    // Copy reads the selection, so it has to come before the deletion.
    Copy();
    DeleteSelection();
}

void MemoEditor::Paste()
{
    InsertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

void MemoEditor::InsertFromMimeData(const QMimeData* source)
{
    // Paste passes on the clipboard's data unchecked, so a null source, data without text and a
    // read-only memo all end here.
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

// The caller owns the menu, though the editor is its parent too. What is enabled is settled now,
// from the present selection, history and clipboard, and doesn't follow later changes.
std::unique_ptr<QMenu> MemoEditor::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const auto label = [](const char* text, QKeySequence::StandardKey key) {
        // Looked up in the context of Qt's own text control, so Qt's translations serve these
        // labels.
        QString shown = QCoreApplication::translate("QWidgetTextControl", text);
        // Text after a tab is shown in the menu's shortcut column. It is only a label: no shortcut
        // is set on the action, and the keys themselves go through Execute.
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
        "select-all", Store().Size() != 0, [this] { SelectAll(); });
    return menu;
}

void MemoEditor::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    // exec returns only once the menu is closed, so the menu outlives its use.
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
    // Each restart begins with the caret visible, so it doesn't vanish while it is being moved.
    caretShown_ = true;
    // The flash time covers a whole cycle, shown and hidden, so 1000 ms gives a tick every 500.
    // Below 2 the half would be 0, a timer firing without pause; the caret then stays shown and
    // doesn't blink.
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
    } else if (event->timerId() == dragScroll_.timerId()) {
        DragScroll();
    } else if (event->timerId() == autoScroll_.timerId()) {
        SelectTo(selectAt_);
        if (selectAt_.y() < 0 || selectAt_.y() >= viewport()->height())
            ScrollRows(selectAt_.y() < 0 ? -1 : 1);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}
