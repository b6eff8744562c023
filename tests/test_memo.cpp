// The editor as a user and a screen reader meet it: keys, mouse, undo, the context
// menu, the clipboard, input methods, wrapping, long lines and its colours.
#include "memoeditor.h"
#include "qtext.h"
#include "qtkeys.h"
#include "qtparagraph.h"
#include "testsupport.h"
#include "textlayout.h"
#include "wordrules.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <array>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <random>

// Drives the memo editor inside a shown form with synthetic keys, mouse, drag, clipboard and input
// method events, then reads back its text, selection and picture. Most tests build a ShownForm,
// fill it through Prepare, send events and compare EditorText and Selection. The accessibility
// interface is both under test and the ruler: it turns character numbers into screen points for
// the mouse. Its positions count a CR LF as one character, while the editor, store and layout
// count bytes. Two layout tests need no form and compare a TextLayout kept across edits with a
// fresh one.
class TestMemo : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: a slot ending in _data fills a table first, and the slot
    // without the suffix then runs once for each row. Renaming one of a pair means renaming the
    // other.
    void keys_data();
    void keys();
    void keyCommands_data();
    void keyCommands();
    void readOnlyRefusesChanges();
    void pageKeysMoveByScreens();
    void undoAndRedo();
    void contextMenu_data();
    void contextMenu();
    void mouseSelection();
    void doubleClick_data();
    void doubleClick();
    void wheelScrolls();
    void selectingPastTheEdgeScrolls();
    void dropInsertsText();
    void dragNearAnEdgeScrolls();
    void clipboardIsUtf8();
    void inputMethod();
    void screenReaderReadsRowsAndCaret();
    void screenReaderEdits();
    void wrapsAtTheWidth();
    void layoutAcrossWholeLineSize();
    void longLine();
    void tripleClickDeepInLongLine();
    void pageKeysDeepInLongLine();
    void layoutFollowsEdits();
    void largeText();
    void colours();
    void selectedLineBreaksShow();
};

namespace {

// The Qt layout of a piece the memo laid out.
const QTextLayout& QtLayout(const TextLayout::ChunkLayoutPtr& laid)
{
    // The cast holds because the layouts asked for here are made by a QtTypesetter; another
    // typesetter's rows must not come here. The reference points into the piece, so it is good
    // only while the caller's pointer lives. With a temporary pointer that means to the end of the
    // same expression.
    return static_cast<const QtParagraph&>(*laid->rows).Layout;
}

// "line 0", "line 1", ... each with its CR LF.
QByteArray NumberedLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    return text;
}

// "0 1 2 3 ..." up to at least `size` bytes: one line of words, longer than a piece.
QByteArray CountingLine(int size)
{
    QByteArray line;
    // The loop stops after the number that reaches `size`, so the line may be a few bytes longer
    // and ends in a space. Tests therefore work with line.size(), not with the number they asked
    // for.
    for (int i = 0; line.size() < size; ++i)
        line += QByteArray::number(i) + ' ';
    return line;
}

// Looks the interface up through Form1, so a form must be up when it is called. QAccessible keeps
// the interface and owns it; callers must not delete it.
QAccessibleTextInterface* Accessible()
{
    return QAccessible::queryAccessibleInterface(EditorOf(Form1->Memo1))->textInterface();
}

// A form whose memo holds `text` and has the focus, the caret at character `caret`.
void Prepare(const ShownForm& form, const QByteArray& text, int caret = 0)
{
    form->Memo1->Lines->Text = text.toStdString();
    form->Memo1->SetFocus();
    // Focus may arrive only after events are handled, so this waits for it. On a timeout the macro
    // leaves only this helper; the test is marked failed but its own body goes on.
    QTRY_COMPARE(QApplication::focusWidget(), WidgetOf(form->Memo1));
    Accessible()->setCursorPosition(caret);
}

// The selection as "anchor..caret" in characters, or "caret" alone.
QString Selection()
{
    MemoEditor* editor = EditorOf(Form1->Memo1);
    // A break is two bytes but one character, so the LFs before a position are taken off. In "ab
    // cd\r\nef" the "e" is at byte 7 with one LF before it, which gives character 6, the number
    // the accessibility interface uses.
    const auto charOf = [editor](std::size_t pos) {
        return QString::number(pos - editor->Store().CountLf(pos));
    };
    // Without a selection only the caret is written, so a test that expects "5" also proves that
    // nothing is selected.
    if (!editor->HasSelection())
        return charOf(editor->Caret());
    return charOf(editor->Anchor()) + ".." + charOf(editor->Caret());
}

// characterRect answers in screen coordinates and mouse events want those of the viewport, hence
// the mapping. The point is good only until the view scrolls, so it is worked out afresh for each
// use.
QPoint CentreOf(int character)
{
    const QRect rect = Accessible()->characterRect(character);
    return EditorOf(Form1->Memo1)->viewport()->mapFromGlobal(rect.center());
}

// Points in the memo where a click puts the caret before, after a character.
QPoint Before(int character)
{
    // One pixel inside the left edge is nearer to the front of the character than to its back. In
    // a rectangle of one or two pixels the rounded centre is not right of the left edge, and
    // stepping in could leave the character, so the centre is used.
    const QRect rect = Accessible()->characterRect(character);
    return EditorOf(Form1->Memo1)
        ->viewport()
        ->mapFromGlobal(rect.center().x() > rect.left() ? QPoint(rect.left() + 1, rect.center().y())
                                                        : rect.center());
}
// QRect::right() is the last pixel inside the rectangle, left + width - 1, so the click still
// lands on this character, in its right half, and not on the next one.
QPoint After(int character)
{
    const QRect rect = Accessible()->characterRect(character);
    return EditorOf(Form1->Memo1)
        ->viewport()
        ->mapFromGlobal(QPoint(rect.right(), rect.center().y()));
}

// What screen readers are told while it lives: accessibility is on, as when one runs,
// and the caret positions and text changes of the events are kept.
class ScreenReader
{
public:
    // The old active state is read before accessibility is switched on, and the old handler is
    // kept as the new one goes in, so that the destructor can put both back and later tests run as
    // before.
    ScreenReader()
        : platform_(QGuiApplicationPrivate::platformIntegration()->accessibility()),
          wasActive_(platform_ && platform_->isActive()),
          previous_(QAccessible::installUpdateHandler(&Record))
    {
        // The lists are shared by all readers and outlive each one, so every new reader starts
        // them empty.
        carets.clear();
        changes.clear();
        if (platform_)
            platform_->setActive(true);
    }
    ~ScreenReader()
    {
        // The platform may offer no accessibility, hence the test for null. The handler is put
        // back in either case, since the constructor replaces it in either case.
        if (platform_)
            platform_->setActive(wasActive_);
        QAccessible::installUpdateHandler(previous_);
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // A test asks this first: with no platform accessibility the lists could stay empty for a
    // reason that has nothing to do with the editor.
    bool On() const { return platform_ != nullptr; }

    // Static, since the handler Qt takes is a plain function with no object to write to. Two
    // readers alive at once would share these lists.
    static inline QList<int> carets;
    static inline QStringList changes; // "at: removed -> inserted"

private:
    // Qt calls this for every accessibility event. The casts are chosen by the event's type, other
    // types are passed over, and nothing is handed on to the previous handler while a reader
    // lives.
    static void Record(QAccessibleEvent* event)
    {
        if (event->type() == QAccessible::TextCaretMoved)
            carets << static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        if (event->type() == QAccessible::TextUpdated) {
            auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            changes << QString("%1: %2 -> %3")
                           .arg(update->changePosition())
                           .arg(update->textRemoved(), update->textInserted());
        }
    }

    // Members are initialised in this order, not in that of the constructor's list: wasActive_
    // reads platform_, so platform_ has to stay first.
    QPlatformAccessibility* platform_;
    bool wasActive_;
    QAccessible::UpdateHandler previous_;
};

// The default modifiers let a table write {Qt::Key_Left} for a bare key and {Qt::Key_Left, ctrl}
// for a combination.
struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

} // namespace

// Lets a list of keys be a column of a test table, which stores its cells by meta type. The macro
// specialises a Qt template, so it stands outside the unnamed namespace and after Key is complete.
Q_DECLARE_METATYPE(std::vector<Key>)

void TestMemo::keys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<std::vector<Key>>("keys");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("selection");

    const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // Counted in characters: "ab cd" is 0 to 4, the break is 5, "e" is 6, "f" is 7 and the end is
    // 8. The carets and selections of the rows that use `two` are these numbers.
    const QByteArray two = "ab cd\r\nef";
    QTest::newRow("right over a line break")
        << two << 5 << std::vector<Key>{{Qt::Key_Right}} << two << "6";
    QTest::newRow("left over a line break")
        << two << 6 << std::vector<Key>{{Qt::Key_Left}} << two << "5";
    QTest::newRow("shift+right selects the break")
        << two << 4 << std::vector<Key>{{Qt::Key_Right, shift}, {Qt::Key_Right, shift}} << two
        << "4..6";
    // From 1, two steps with Shift select 1..3. A plain Left then goes to the start of the
    // selection, 1, and not one step left of the caret, which would be 2.
    QTest::newRow("left ends a selection at its start")
        << two << 1
        << std::vector<Key>{{Qt::Key_Right, shift}, {Qt::Key_Right, shift}, {Qt::Key_Left}} << two
        << "1";
    QTest::newRow("ctrl+right to the next word")
        << two << 0 << std::vector<Key>{{Qt::Key_Right, ctrl}} << two << "3";
    QTest::newRow("ctrl+shift+left selects a word")
        << two << 5 << std::vector<Key>{{Qt::Key_Left, ctrl | shift}} << two << "5..3";
    // Marks in a row count as one word: from 1, the "." and "," are passed together and the caret
    // stops before "b" at 3.
    QTest::newRow("ctrl+right over a run of marks")
        << QByteArray("a.,b c") << 1 << std::vector<Key>{{Qt::Key_Right, ctrl}}
        << QByteArray("a.,b c") << "3";
    // The tab is character 3, the first of the second line. From 4 the blank is passed, but the
    // break before it is not, so the caret stays on its line.
    QTest::newRow("ctrl+left stops at the start of a line")
        << QByteArray("ab\r\n\tcd") << 4 << std::vector<Key>{{Qt::Key_Left, ctrl}}
        << QByteArray("ab\r\n\tcd") << "3";
    QTest::newRow("page up on the first page stays")
        << two << 4 << std::vector<Key>{{Qt::Key_PageUp}} << two << "4";
    QTest::newRow("page down on the last page stays")
        << two << 7 << std::vector<Key>{{Qt::Key_PageDown}} << two << "7";
    QTest::newRow("down keeps the column")
        << two << 1 << std::vector<Key>{{Qt::Key_Down}} << two << "7";
    QTest::newRow("up from the first row stays")
        << two << 1 << std::vector<Key>{{Qt::Key_Up}} << two << "1";
    QTest::newRow("shift+down selects")
        << two << 1 << std::vector<Key>{{Qt::Key_Down, shift}} << two << "1..7";
    // Home goes from 7 to 6, the start of the second row, and drops nothing; Shift+End then
    // selects from there to 8.
    QTest::newRow("home and end") << two << 7
                                  << std::vector<Key>{{Qt::Key_Home}, {Qt::Key_End, shift}} << two
                                  << "6..8";
    QTest::newRow("ctrl+end, ctrl+shift+home")
        << two << 2 << std::vector<Key>{{Qt::Key_End, ctrl}, {Qt::Key_Home, ctrl | shift}} << two
        << "8..0";
    QTest::newRow("backspace joins lines")
        << two << 6 << std::vector<Key>{{Qt::Key_Backspace}} << QByteArray("ab cdef") << "5";
    QTest::newRow("delete joins lines")
        << two << 5 << std::vector<Key>{{Qt::Key_Delete}} << QByteArray("ab cdef") << "5";
    // Shift+Down selects 1..7, that is "b cd", the break and "e". Delete takes just that and
    // leaves "a" and "f" joined, with no further character removed.
    QTest::newRow("delete takes the selection")
        << two << 1 << std::vector<Key>{{Qt::Key_Down, shift}, {Qt::Key_Delete}} << QByteArray("af")
        << "1";
    // Only "cd" goes; the space before it stays, and the caret is left after that space at 3.
    QTest::newRow("ctrl+backspace takes a word")
        << two << 5 << std::vector<Key>{{Qt::Key_Backspace, ctrl}} << QByteArray("ab \r\nef")
        << "3";
    QTest::newRow("return breaks the line with CR LF")
        << two << 1 << std::vector<Key>{{Qt::Key_Return}} << QByteArray("a\r\nb cd\r\nef") << "2";
    QTest::newRow("shift+return too") << two << 1 << std::vector<Key>{{Qt::Key_Return, shift}}
                                      << QByteArray("a\r\nb cd\r\nef") << "2";
    // The caret is at the end of the text, so the new break leaves an empty last line and the
    // caret on it: 8 characters and the break make 9.
    QTest::newRow("enter on the keypad too")
        << two << 8 << std::vector<Key>{{Qt::Key_Enter, Qt::KeypadModifier}}
        << QByteArray("ab cd\r\nef\r\n") << "9";
    QTest::newRow("ctrl+a selects all")
        << two << 2 << std::vector<Key>{{Qt::Key_A, ctrl}} << two << "0..8";
    QTest::newRow("a character replaces the selection")
        << two << 0 << std::vector<Key>{{Qt::Key_A, ctrl}, {Qt::Key_X}} << QByteArray("x") << "1";
}

void TestMemo::keys()
{
    QFETCH(QByteArray, text);
    QFETCH(int, caret);
    QFETCH(std::vector<Key>, keys);
    QFETCH(QByteArray, after);
    QFETCH(QString, selection);

    ShownForm form;
    Prepare(form, text, caret);
    // The keys go to the editor itself, one after the other, so a later key of a row meets the
    // selection and caret the earlier ones left.
    for (const Key& key : keys)
        QTest::keyClick(EditorOf(form->Memo1), key.key, key.modifiers);
    QCOMPARE(EditorText(), after);
    QCOMPARE(Selection(), selection);
    // section("..", -1) is the part after the last "..", the caret: 6 from "4..6", and the whole
    // string when there is no selection. What a screen reader reads as the caret must agree with
    // the editor's own.
    QCOMPARE(Accessible()->cursorPosition(), selection.section("..", -1).toInt());
}

void TestMemo::keyCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wantTabs");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("select");

    // Key, modifiers and command travel as int, which the table can hold without further type
    // registration. keyCommands turns the modifiers back into their Qt type.
    const auto row = [](const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers,
                        const QString& text, bool tabs, Command command, bool select) {
        QTest::newRow(name) << int(key) << int(modifiers) << text << tabs << int(command) << select;
    };
    const auto ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    row("right", Qt::Key_Right, {}, {}, false, Command::Right, false);
    row("shift+right selects", Qt::Key_Right, shift, {}, false, Command::Right, true);
    row("ctrl+shift+left", Qt::Key_Left, ctrl | shift, {}, false, Command::WordLeft, true);
    row("page down", Qt::Key_PageDown, {}, {}, false, Command::PageDown, false);
    row("home: the row", Qt::Key_Home, {}, {}, false, Command::RowStart, false);
    row("ctrl+end", Qt::Key_End, ctrl, {}, false, Command::TextEnd, false);
    row("ctrl+z", Qt::Key_Z, ctrl, {}, false, Command::Undo, false);
    row("ctrl+shift+z", Qt::Key_Z, ctrl | shift, {}, false, Command::Redo, false);
    row("ctrl+y", Qt::Key_Y, ctrl, {}, false, Command::Redo, false);
    row("ctrl+a", Qt::Key_A, ctrl, {}, false, Command::SelectAll, false);
    row("shift+delete cuts", Qt::Key_Delete, shift, {}, false, Command::Cut, false);
    // Shift with Backspace or Delete does not extend a selection, so `select` is false in these
    // rows, unlike those for the arrow keys.
    row("shift+backspace", Qt::Key_Backspace, shift, {}, false, Command::Backspace, false);
    row("ctrl+backspace", Qt::Key_Backspace, ctrl, {}, false, Command::DeleteWordLeft, false);
    row("return", Qt::Key_Return, {}, "\r", false, Command::Return, false);
    row("enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier, "\r", false, Command::Return,
        false);
    row("ctrl+return is not the editor's", Qt::Key_Return, ctrl, {}, false, Command::None, false);
    row("tab when tabs are taken", Qt::Key_Tab, {}, "\t", true, Command::Tab, false);
    row("tab otherwise", Qt::Key_Tab, {}, "\t", false, Command::None, false);
    row("a letter types", Qt::Key_A, {}, "a", false, Command::Type, false);
    // The key code says nothing here, so the command must come from the event's text. The next row
    // has text too, but with Ctrl held it must not type.
    row("a Cyrillic letter types", Qt::Key_unknown, {}, QString(QChar(0x0436)), false,
        Command::Type, false);
    row("ctrl+letter does not", Qt::Key_Q, ctrl, "q", false, Command::None, false);
}

void TestMemo::keyCommands()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, wantTabs);
    // The event is built by hand and handed straight to the mapping, so no form or focus is
    // needed, and the text can be chosen apart from the key code.
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    const KeyCommand command = CommandOf(&event, wantTabs);
    QTEST(int(command.command), "command");
    QTEST(command.select, "select");
}

void TestMemo::readOnlyRefusesChanges()
{
    // Every key that changes the text does nothing; moves, selecting and copying do.
    ShownForm form;
    Prepare(form, "ab cd\r\nef", 1);
    MemoEditor* editor = EditorOf(form->Memo1);
    // With this step in the history Ctrl+Z has something to take back. If undo were not refused,
    // the "x" would vanish from the text compared below.
    QTest::keyClick(editor, Qt::Key_X); // an undo step from before
    editor->ReadOnly = true;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // Gives Ctrl+V something to paste, so that an unchanged text means paste was refused and not
    // merely empty.
    QGuiApplication::clipboard()->setText("pasted");
    const std::vector<Key> changes = {
        {Qt::Key_Y},       {Qt::Key_Backspace},       {Qt::Key_Delete},       {Qt::Key_Return},
        {Qt::Key_Tab},     {Qt::Key_Backspace, ctrl}, {Qt::Key_Delete, ctrl}, {Qt::Key_V, ctrl},
        {Qt::Key_Z, ctrl}, {Qt::Key_Y, ctrl}};
    for (const Key& key : changes)
        QTest::keyClick(editor, key.key, key.modifiers);
    QCOMPARE(EditorText(), QByteArray("axb cd\r\nef"));
    QCOMPARE(Selection(), "2");
    // Right goes from 2 to 3, before the space of "axb cd", and Shift+End selects to the break at
    // 6. Ctrl+X then has " cd" to take, and must leave it.
    QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClick(editor, Qt::Key_End, shift);
    QCOMPARE(Selection(), "3..6");
    QTest::keyClick(editor, Qt::Key_X, ctrl);
    QCOMPARE(EditorText(), QByteArray("axb cd\r\nef"));
    QTest::keyClick(editor, Qt::Key_C, ctrl);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    if (copied && copied->hasText())
        QCOMPARE(copied->text(), QString(" cd"));
    // The whole text is nine characters, "axb cd", the break and "ef", though it is ten bytes.
    QTest::keyClick(editor, Qt::Key_A, ctrl);
    QCOMPARE(Selection(), "0..9");
}

void TestMemo::pageKeysMoveByScreens()
{
    ShownForm form;
    const QByteArray text = NumberedLines(100);
    Prepare(form, text);
    MemoEditor* editor = EditorOf(form->Memo1);
    // Counts the lines before the caret. That equals its row here only because these short lines
    // do not wrap.
    const auto rowOfCaret = [&] { return editor->Store().CountLf(editor->Caret()); };

    QTest::keyClick(editor, Qt::Key_PageDown);
    const std::size_t page = rowOfCaret();
    QVERIFY(page >= 3 && page < 10); // the memo shows about six rows
    // The caret's row is on screen, and the first line is not.
    QVERIFY(editor->viewport()->rect().contains(CentreOf(Accessible()->cursorPosition())));
    QVERIFY(!editor->viewport()->rect().contains(CentreOf(0)));
    QTest::keyClick(editor, Qt::Key_PageDown, Qt::ShiftModifier);
    // The caret keeps its place on screen; the first screen has the top margin above it.
    QVERIFY(rowOfCaret() > page && rowOfCaret() <= 2 * page);
    QVERIFY(editor->HasSelection());
    QTest::keyClick(editor, Qt::Key_PageUp);
    QTest::keyClick(editor, Qt::Key_PageUp);
    QCOMPARE(rowOfCaret(), std::size_t{0});
    QVERIFY(editor->viewport()->rect().contains(CentreOf(0)));
}

void TestMemo::undoAndRedo()
{
    ShownForm form;
    Prepare(form, "start", 5);
    MemoEditor* editor = EditorOf(form->Memo1);
    QVERIFY(!editor->CanUndo());
    // Makes three undo steps: the typed " one", the break, and the typed "two". The three Ctrl+Z
    // below take them back in reverse order.
    QTest::keyClicks(editor, " one");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "two");
    QCOMPARE(EditorText(), QByteArray("start one\r\ntwo"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());

    // Typing in a row is undone as one step, as is the break between.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(EditorText(), QByteArray("start one\r\n"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(EditorText(), QByteArray("start"));
    QCOMPARE(Selection(), "5");
    QVERIFY(!editor->CanUndo());
    QVERIFY(!EditorOf(form->Memo1)->IsModified()); // back to the text as set

    // Both redo keys are tried: the first brings back " one", the second the break. "two" stays
    // undone.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(EditorText(), QByteArray("start one\r\n"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());

    // A deleted selection comes back with the caret after it; something new ends redo.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(EditorText(), QByteArray());
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(EditorText(), QByteArray("start one\r\n"));
    // "start one" is nine characters and the break is the tenth, so 10 is the end of what came
    // back, with nothing selected.
    QCOMPARE(Selection(), "10");
    // Takes back the break and leaves "start one", so there is a step to redo. Typing "!" must
    // drop it, or a redo would put the break into a text it was not made for.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClicks(editor, "!");
    QVERIFY(!editor->CanRedo());
    QCOMPARE(EditorText(), QByteArray("start one!"));
}

void TestMemo::contextMenu_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("choice"); // the action's name
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("delete") << true << "edit-delete" << QByteArray(" two");
    QTest::newRow("cut") << true << "edit-cut" << QByteArray(" two");
    QTest::newRow("copy, then paste") << true << "edit-copy" << QByteArray("one twoone");
    QTest::newRow("select all") << false << "select-all" << QByteArray("one two");
    QTest::newRow("undo") << false << "edit-undo" << QByteArray("one tw");
}

void TestMemo::contextMenu()
{
    QFETCH(bool, selected);
    QFETCH(QString, choice);
    QFETCH(QByteArray, after);

    ShownForm form;
    Prepare(form, "one tw", 6);
    MemoEditor* editor = EditorOf(form->Memo1);
    // Typed rather than set, so that the menu has a step to undo. It completes the text to "one
    // two".
    QTest::keyClicks(editor, "o");
    if (selected)
        Accessible()->setSelection(0, 0, 3);
    // An empty clipboard makes Paste start disabled, as the list of states below expects.
    QGuiApplication::clipboard()->clear();

    QStringList texts;
    QList<bool> enabled;
    // Set before the menu is asked for, so that it runs while the menu is open and can choose from
    // it and close it. A failed QVERIFY leaves only this lambda; the comparison of texts then
    // fails in the test itself.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text();
            enabled << action->isEnabled();
            // Actions are picked by object name, since their texts change with the language.
            if (action->objectName() == choice)
                action->trigger();
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, CentreOf(1),
                            editor->viewport()->mapToGlobal(CentreOf(1)));
    // The lists are compared right after this call, so it has to return only when the menu has
    // closed and the timer above has run.
    QApplication::sendEvent(editor->viewport(), &event);

    // The texts of a plain text editor's menu, in this language, shortcuts and all.
    QPlainTextEdit plain;
    const std::unique_ptr<QMenu> plainMenu(plain.createStandardContextMenu());
    QStringList plainTexts;
    // Submenus are left out along with separators, so that only the plain editing actions are
    // compared.
    for (QAction* action : plainMenu->actions())
        if (!action->isSeparator() && !action->menu())
            plainTexts << action->text();
    QCOMPARE(texts, plainTexts);
    QCOMPARE(texts.size(), 7);
    // In the menu's order: undo is on because of the typed "o", redo is off, cut, copy and delete
    // follow the selection, paste is off with the empty clipboard, and select all is on.
    QCOMPARE(enabled, QList<bool>({true, false, selected, selected, false, selected, true}));

    if (choice == "edit-copy") {
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("one"));
        // End drops the selection and goes behind "one two", so the paste adds "one" there instead
        // of replacing what was selected.
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(EditorText(), after);
    if (choice == "select-all")
        QCOMPARE(Selection(), "0..7");
    if (choice == "edit-cut")
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("one"));
}

void TestMemo::mouseSelection()
{
    ShownForm form;
    Prepare(form, "first word\r\nsecond line");
    QWidget* viewport = EditorOf(form->Memo1)->viewport();

    // Below the text is its end, above it its start.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(5, viewport->height() - 2));
    // The text is 10 characters, a break and 11 more, so 22 is its end. The click was at the left
    // of the memo: below the text the column does not count.
    QCOMPARE(Selection(), "22");
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(100, 1));
    QCOMPARE(Selection(), "0");
    QTest::mouseClick(viewport, Qt::LeftButton, {}, After(2));
    QCOMPARE(Selection(), "3");
    // Shift keeps the anchor of the click before, 3, and moves only the caret, to 15, just behind
    // character 14.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, After(14));
    QCOMPARE(Selection(), "3..15");

    // A click on the selection takes the caret there; a drag from one character to
    // another selects.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, Before(8));
    QCOMPARE(Selection(), "8");
    QTest::mousePress(viewport, Qt::LeftButton, {}, Before(8));
    // Built by hand to say that the left button is held during the move; without that in its
    // buttons the event would be a plain hover and not a drag.
    QMouseEvent move(QEvent::MouseMove, After(18), viewport->mapToGlobal(After(18)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, After(18));
    QCOMPARE(Selection(), "8..19");

    // A double-click takes the word.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, CentreOf(13));
    QCOMPARE(Selection(), "11..17");
    QCOMPARE(EditorOf(form->Memo1)->SelectedText(), AnsiString("second"));
}

void TestMemo::doubleClick_data()
{
    QTest::addColumn<int>("at"); // the click, just after this character's left edge
    QTest::addColumn<QString>("selection");

    // In "  one  two.": as a double-click in Qt's own editors takes them.
    QTest::newRow("a word") << 8 << "7..10";
    // The characters are two spaces at 0 and 1, "one" at 2 to 4, two spaces at 5 and 6, "two" at 7
    // to 9 and the "." at 10. A click on 5 therefore takes the word before it, 2..5.
    QTest::newRow("the space after a word takes the word") << 5 << "2..5";
    QTest::newRow("spaces before any word take nothing") << 0 << "0";
    QTest::newRow("a mark is a word of its own") << 10 << "10..11";
}

void TestMemo::doubleClick()
{
    QFETCH(int, at);
    QFETCH(QString, selection);

    ShownForm form;
    Prepare(form, "  one  two.");
    QTest::mouseDClick(EditorOf(form->Memo1)->viewport(), Qt::LeftButton, {}, Before(at));
    QCOMPARE(Selection(), selection);
}

void TestMemo::wheelScrolls()
{
    ShownForm form;
    const QByteArray text = NumberedLines(100);
    Prepare(form, text.chopped(2));
    QWidget* viewport = EditorOf(form->Memo1)->viewport();
    // Finds the character near the top left corner and counts the breaks before it. The accessible
    // text shows a break as a single LF, so that count is the line number.
    const auto lineAtTop = [&] {
        const int at = Accessible()->offsetAtPoint(viewport->mapToGlobal(QPoint(10, 3)));
        return Accessible()->text(0, at).count(u'\n');
    };
    // Qt gives 120 units for one notch, and a negative angle turns the wheel towards the user,
    // which scrolls down.
    const auto turn = [&](int notches) {
        const QPoint point(50, 30);
        QWheelEvent wheel(point, viewport->mapToGlobal(point), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    };
    QCOMPARE(lineAtTop(), 0);
    turn(-1);
    QCOMPARE(lineAtTop(), QApplication::wheelScrollLines());
    // Down to the end, not beyond: the last line shows at the bottom. A turn scrolls a
    // screen at most, as a scroll bar does.
    turn(-100);
    QVERIFY(lineAtTop() < 10);
    // More than enough to reach the end: at three lines a notch, 40 notches would pass 120 lines
    // of a 100-line text. The surplus checks that scrolling stops there.
    for (int i = 0; i < 40; ++i)
        turn(-1);
    const int last = Accessible()->characterCount() - 1;
    QVERIFY(viewport->rect().contains(CentreOf(last)));
    QVERIFY(lineAtTop() > 90);
    QCOMPARE(Accessible()->cursorPosition(), 0); // the caret stays where it was
    for (int i = 0; i < 40; ++i)
        turn(1);
    QCOMPARE(lineAtTop(), 0);
}

void TestMemo::selectingPastTheEdgeScrolls()
{
    ShownForm form;
    const QByteArray text = NumberedLines(100);
    Prepare(form, text);
    MemoEditor* editor = EditorOf(form->Memo1);
    QWidget* viewport = editor->viewport();
    const auto caretLine = [editor] { return editor->Store().CountLf(editor->Caret()); };

    QTest::mousePress(viewport, Qt::LeftButton, {}, Before(0));
    // Ten pixels under the viewport. Only one move is sent, so whatever scrolls on after it must
    // come from the editor itself while the button is held.
    const QPoint below(20, viewport->height() + 10);
    QMouseEvent move(QEvent::MouseMove, below, viewport->mapToGlobal(below), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // Held there, the selection goes on down, row by row, and the caret stays in view.
    QTRY_VERIFY_WITH_TIMEOUT(caretLine() >= 12, 30000);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
    // Taken after the release and compared again 200 ms later, to show that the scrolling ended
    // with the button.
    const std::size_t released = caretLine();
    QTest::qWait(200);
    QCOMPARE(caretLine(), released);
    // The anchor stays where the button went down, although that line has long left the screen.
    QCOMPARE(Selection().section("..", 0, 0), "0");
    QVERIFY(viewport->rect().contains(CentreOf(Accessible()->cursorPosition())));
}

void TestMemo::dropInsertsText()
{
    ShownForm form;
    Prepare(form, "one two");
    QWidget* viewport = EditorOf(form->Memo1)->viewport();
    QMimeData data;
    // One character the code page has, one it lacks and a bare LF: they arrive as the byte E6, a
    // "?" and CR LF.
    data.setText("ж日\n");
    const QPoint point = Before(4);
    // A drag is played in Qt's order, enter, move, drop, with each step accepted, since a real
    // drag gets no drop where the steps before it are refused.
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(EditorText(), QByteArray("one \xE6?\r\ntwo"));
    // Nothing selected: the caret after what came, as in Qt's editors.
    QCOMPARE(Selection(), "7");
    // The drop is a single step, so one Ctrl+Z takes away all three characters.
    QTest::keyClick(EditorOf(form->Memo1), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(EditorText(), QByteArray("one two"));
}

void TestMemo::dragNearAnEdgeScrolls()
{
    // Text dragged and held near the bottom edge scrolls the view on, so that it can be
    // dropped on a row not shown; held in the middle, the view stays.
    ShownForm form;
    Prepare(form, NumberedLines(100));
    QWidget* viewport = EditorOf(form->Memo1)->viewport();
    // The character at the top left corner tells how far the view has scrolled: 0 as long as the
    // first row is on top.
    const auto topOffset = [&] {
        return Accessible()->offsetAtPoint(viewport->mapToGlobal(QPoint(10, 3)));
    };
    QMimeData data;
    data.setText("x");
    // Sends an enter and one move, then nothing: as with a pointer held still, any scrolling after
    // it has to go on by itself.
    const auto hold = [&](QPoint point) {
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    };
    hold(QPoint(20, viewport->height() / 2));
    QTest::qWait(300);
    QCOMPARE(topOffset(), 0);
    hold(QPoint(20, viewport->height() - 2));
    QTRY_VERIFY_WITH_TIMEOUT(topOffset() > 0, 10000);
    // Sent by hand, as nothing else here ends the drag. The offset is then read twice, 300 ms
    // apart, to show that the view has come to rest.
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    const int left = topOffset();
    QTest::qWait(300);
    QCOMPARE(topOffset(), left); // gone, it scrolls no more
}

void TestMemo::clipboardIsUtf8()
{
    ShownForm form;
    Prepare(form, "\xCF\xF0\xE8\xE2\xE5\xF2\xA0\r\n\xEC\xE8\xF0");
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(EditorOf(form->Memo1), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(EditorOf(form->Memo1), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    if (!copied || !copied->hasText())
        QSKIP("this platform's clipboard keeps no text");
    // The no-break space stays one, and the break is a plain LF.
    QCOMPARE(copied->data("text/plain"), QString::fromUtf16(u"Привет\u00A0\nмир").toUtf8());

    // The clipboard takes ownership in setMimeData, so the object is made with new and not deleted
    // here. `copied` belongs to the old contents and must not be used after that call.
    auto* pasted = new QMimeData;
    // Holds each kind of break, CR LF, a lone CR and a lone LF. All three become CR LF in the
    // memo, and the character the code page lacks becomes "?".
    pasted->setData("text/plain", QString("ёж\r\n日\rя\n").toUtf8());
    QGuiApplication::clipboard()->setMimeData(pasted);
    QTest::keyClick(EditorOf(form->Memo1), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(EditorOf(form->Memo1), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(EditorText(), QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\xA0\r\n\xEC\xE8\xF0"
                                      "\xB8\xE6\r\n?\r\n\xFF\r\n"));
}

void TestMemo::inputMethod()
{
    ShownForm form;
    Prepare(form, "ab", 1);
    MemoEditor* editor = EditorOf(form->Memo1);
    QVERIFY(editor->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(editor->inputMethodQuery(Qt::ImSurroundingText).toString(), QString("ab"));
    QCOMPARE(editor->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    const QRect caret = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(editor->rect().contains(caret.center()));

    // The preedit is shown at the caret, not yet part of the text.
    const QImage before = editor->grab().toImage();
    // The attribute puts the input method's cursor after the three preedit characters and, with
    // length 1, shows it. The cursor rectangle must therefore move right although the text stays
    // "ab".
    QInputMethodEvent preedit("жук", {{QInputMethodEvent::Cursor, 3, 1, {}}});
    QApplication::sendEvent(editor, &preedit);
    QCOMPARE(EditorText(), QByteArray("ab"));
    QVERIFY(editor->grab().toImage() != before);
    QVERIFY(editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().x() > caret.x());

    // The commit goes in, within the code page, and the preedit goes away.
    QInputMethodEvent commit;
    // Four characters go in at 1, so the caret ends at 5. The last is not in the code page and
    // becomes "?". One undo takes back the whole commit.
    commit.setCommitString("жук日");
    QApplication::sendEvent(editor, &commit);
    QCOMPARE(EditorText(), QByteArray("a\xE6\xF3\xEA?b"));
    QCOMPARE(Selection(), "5");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(EditorText(), QByteArray("ab"));

    // A commit may replace text before the caret.
    Accessible()->setCursorPosition(2);
    QInputMethodEvent replace;
    // The numbers are relative to the caret: start one character before it and replace one. With
    // the caret at 2 in "ab" that is the "b".
    replace.setCommitString("ё", -1, 1);
    QApplication::sendEvent(editor, &replace);
    QCOMPARE(EditorText(), QByteArray("a\xB8"));
}

void TestMemo::screenReaderReadsRowsAndCaret()
{
    ShownForm form;
    // Two lines, the first wider than the memo.
    const QByteArray first = "\xEE\xE4\xE8\xED \xE4\xE2\xE0 \xF2\xF0\xE8 four five six seven eight "
                             "nine ten eleven twelve thirteen fourteen";
    Prepare(form, first + "\r\nlast");
    QAccessibleInterface* memo = QAccessible::queryAccessibleInterface(EditorOf(form->Memo1));
    QCOMPARE(memo->role(), QAccessible::EditableText);
    QVERIFY(memo->state().multiLine && memo->state().editable && memo->state().focused);
    QVERIFY(memo->editableTextInterface());
    QAccessibleTextInterface* text = memo->textInterface();
    // Each byte of the first line is one character; the break adds one and "last" four, hence size
    // + 5.
    QCOMPARE(text->characterCount(), first.size() + 5);

    // Rows as shown, as Qt's editors read them: the first line wraps, and its rows, each
    // without the space it wraps at (or the line break after it), make up the line.
    int start = -1, end = -1;
    const QString row = text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    QVERIFY(row.startsWith(QString("один два три")));
    QVERIFY(start == 0 && end > 10 && end < first.size());
    // `end` is the space the row wraps at, which belongs to no row, so the next row starts one
    // further on.
    const int secondRow = end + 1;
    QString line;
    // Steps from row to row and adds the character between them back in. After the last row that
    // character is the break, which is why the joined text ends in LF.
    for (int at = 0; at < first.size(); at = end + 1) {
        line += text->textAtOffset(at, QAccessible::LineBoundary, &start, &end);
        line += text->text(end, end + 1);
    }
    QCOMPARE(line, FromAnsi(first.toStdString()) + "\n");
    QCOMPARE(text->textAtOffset(first.size() + 2, QAccessible::LineBoundary, &start, &end),
             QString("last"));
    // The offset behind the last character still reads the last line, and not an empty string.
    QCOMPARE(text->textAtOffset(first.size() + 5, QAccessible::LineBoundary, &start, &end),
             QString("last"));
    // A paragraph is a line without its break, as Qt's editors read it.
    QCOMPARE(text->textAtOffset(5, QAccessible::ParagraphBoundary, &start, &end),
             FromAnsi(first.toStdString()));
    QCOMPARE(text->textAtOffset(5, QAccessible::WordBoundary, &start, &end), QString("два"));
    QCOMPARE(text->textAfterOffset(5, QAccessible::ParagraphBoundary, &start, &end),
             QString("last"));
    QCOMPARE(text->textBeforeOffset(first.size() + 1, QAccessible::ParagraphBoundary, &start, &end),
             FromAnsi(first.toStdString()));

    // The caret, as keys move it, and what is told of it and of a change.
    {
        // Lives only for this block, so accessibility and the update handler are back as they were
        // before the checks that follow.
        const ScreenReader reader;
        QVERIFY(reader.On());
        QTest::keyClick(EditorOf(form->Memo1), Qt::Key_Down);
        QCOMPARE(text->cursorPosition(), secondRow);
        QTest::keyClick(EditorOf(form->Memo1), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(text->cursorPosition(), first.size() + 5);
        QTest::keyClick(EditorOf(form->Memo1), Qt::Key_Backspace);
        QTest::keyClicks(EditorOf(form->Memo1), "t");
        const int end = static_cast<int>(first.size()) + 5;
        // One caret report for each of the four actions: Down to the second row, Ctrl+End to the
        // end, Backspace one back, and the typed "t" to the end again. Both text changes happen at
        // end - 1.
        QCOMPARE(ScreenReader::carets, QList<int>({secondRow, end, end - 1, end}));
        QCOMPARE(ScreenReader::changes, QStringList({QString("%1: t -> ").arg(end - 1),
                                                     QString("%1:  -> t").arg(end - 1)}));
    }
    // On an empty last line, that line is empty.
    QTest::keyClick(EditorOf(form->Memo1), Qt::Key_Return);
    QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end),
             QString());
    // The new empty line starts behind the "last" line's break: first.size() + 5 characters before
    // it and one for the break itself.
    QCOMPARE(start, first.size() + 6);
    QCOMPARE(text->textAtOffset(first.size() + 1, QAccessible::LineBoundary, &start, &end),
             QString("last"));

    // Every character has its place on screen, row after row.
    const QRect a = text->characterRect(0), b = text->characterRect(secondRow);
    QVERIFY(a.isValid() && b.isValid() && b.top() > a.top());
    QCOMPARE(text->offsetAtPoint(a.center()), 0);
}

void TestMemo::screenReaderEdits()
{
    ShownForm form;
    Prepare(form, "ab\r\ncd");
    QAccessibleEditableTextInterface* edit =
        QAccessible::queryAccessibleInterface(EditorOf(form->Memo1))->editableTextInterface();
    // Character 3 is the "c", behind the break counted as one. The inserted text is brought to the
    // code page and to CR LF just as a paste is.
    edit->insertText(3, "ж日\n");
    QCOMPARE(EditorText(), QByteArray("ab\r\n\xE6?\r\ncd"));
    // The end is not included: characters 1 to 3 go, which are "b", the first break and the letter
    // put in before. "a" and "?" are left on one line.
    edit->deleteText(1, 4);
    QCOMPARE(EditorText(), QByteArray("a?\r\ncd"));
    edit->replaceText(0, 2, "xy");
    QCOMPARE(EditorText(), QByteArray("xy\r\ncd"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());
    // Characters 1 to 3 are "y", the break and "c". The selected text has the break as its two
    // bytes again.
    Accessible()->setSelection(0, 1, 4);
    QCOMPARE(EditorOf(form->Memo1)->SelectedText(), AnsiString("y\r\nc"));
}

void TestMemo::wrapsAtTheWidth()
{
    ShownForm form;
    QByteArray words;
    for (int i = 0; i < 40; ++i)
        words += "word" + QByteArray::number(i) + ' ';
    Prepare(form, words);
    QAccessibleTextInterface* text = Accessible();
    const int width = EditorOf(form->Memo1)->viewport()->width();
    int rows = 0, start = 0, end = 0;
    // `end` stands on the space a row wraps at, so the next row starts behind it; the walk ends
    // when a row reaches the end of the text.
    for (int at = 0; at < text->characterCount(); at = end + 1, ++rows) {
        const QString row = text->textAtOffset(at, QAccessible::LineBoundary, &start, &end);
        // Rows break between words, and each fits the memo.
        QVERIFY2(text->text(end, end + 1) == " " || end == text->characterCount(), qPrintable(row));
        // The row's last visible character, not the space behind it, has to start left of the
        // viewport's right edge.
        const QRect last = text->characterRect(end - 1);
        const QPoint right = EditorOf(form->Memo1)->viewport()->mapFromGlobal(last.topLeft());
        QVERIFY(right.x() < width);
    }
    QVERIFY(rows > 5);
}

void TestMemo::layoutFollowsEdits()
{
    // A layout kept across random edits (its pieces laid out again only where an edit
    // reached) against one made afresh after each: the same lines, pieces, rows and
    // texts. Long lines of words are cut in pieces, so pieces near an edit are tried.
    std::mt19937 random(17);
    // Both bounds are included, so pick(3) gives 0 to 3. The generator has a fixed seed, so a
    // failing run can be repeated.
    const auto pick = [&random](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound)(random);
    };
    std::string text;
    for (int line = 0; line < 6; ++line) {
        for (std::size_t words = pick(line % 2 ? 3000 : 6); words > 0; --words)
            text += "word" + std::to_string(pick(99)) + (pick(20) ? " " : "");
        text += "\r\n";
    }
    TextStore store;
    store.Assign(text);
    QtTypesetter typesetter;
    typesetter.SetFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    const auto setUp = [](TextLayout& layout) { layout.SetWidth(300); };
    TextLayout kept(store, typesetter);
    setUp(kept);
    // Taken before any edit and looked at again after all of them and a Reset, to show that a
    // piece belongs to whoever holds it and not only to the cache.
    const TextLayout::ChunkLayoutPtr held = kept.Layout(kept.ChunkAt(0));
    const QString heldText = QtLayout(held).text();
    // Picks within 4500 bytes on either side, a little more than the 4096 used below: around 10000
    // that is 5500 to 14500, so neighbouring pieces are reached as well. Near the start the range
    // begins at 0.
    const auto near = [&](std::size_t pos) {
        return FixPosition(store, pos < 4500 ? pick(pos + 4500) : pos - 4500 + pick(9000));
    };
    for (int step = 0; step < 300; ++step) {
        // As the editor edits (never between a CR and its LF), often just before where
        // a long line is cut, after the pieces around are laid out.
        std::size_t pos = pick(store.Size());
        if (step % 2) {
            const std::size_t lineStart = kept.LineSpan(pos).first;
            // Rounds down to a multiple of 4096 from the line's start and steps back by up to 140.
            // For an offset of 5000 and a step of 40 that is 4056 into the line, just before a
            // cut.
            pos = lineStart + (pos - lineStart) / 4096 * 4096 - pick(140);
        }
        pos = FixPosition(store, pos);
        // Fills the cache around the edit. Without laid out pieces there, Replaced would have
        // nothing stale to drop or shift, and the comparison would prove little.
        for (int warm = 0; warm < 20; ++warm)
            kept.Layout(kept.ChunkAt(near(pos)));
        // Up to 40 bytes are removed, fewer near the end of the text, and sometimes none, which
        // makes the step a pure insertion.
        const std::size_t end =
            FixPosition(store, pos + pick(std::min<std::size_t>(store.Size() - pos, 40)));
        std::string bytes;
        // Joins up to three fragments, so a step may also insert nothing. A CR LF is a single
        // fragment and is never put in by halves.
        for (std::size_t n = pick(3); n > 0; --n)
            bytes += std::array<const char*, 4>{"x", " ", "\r\n", "\xE6"}[pick(3)];
        // Must be worked out before the store changes, while the bytes to be removed can still be
        // read. Looking for CR is enough, since every break in this text is a CR LF pair.
        const bool breaks = store.Text(pos, end - pos).find('\r') != std::string::npos ||
                            bytes.find('\r') != std::string::npos;
        // The store is changed first and the layout told of it afterwards, with the position and
        // both lengths in bytes. The layout reads the text from the store, so the two must not
        // drift apart.
        store.Replace(pos, end - pos, store.Add(bytes));
        kept.Replaced(pos, end - pos, bytes.size(), breaks);

        TextLayout fresh(store, typesetter);
        setUp(fresh);
        for (int probe = 0; probe < 30; ++probe) {
            // Twenty probes fall near the edit and ten anywhere, because an edit also shifts the
            // positions of everything behind it.
            const std::size_t at = probe < 20 ? near(pos) : FixPosition(store, pick(store.Size()));
            QCOMPARE(kept.LineSpan(at), fresh.LineSpan(at));
            // The chunk comes from the kept layout, yet is given to the fresh one further down.
            // That is sound only because its start and end have just been found equal.
            const TextLayout::Chunk chunk = kept.ChunkAt(at);
            QCOMPARE(chunk.start, fresh.ChunkAt(at).start);
            QCOMPARE(chunk.end, fresh.ChunkAt(at).end);
            QCOMPARE(QtLayout(kept.Layout(chunk)).text(),
                     FromStore(store, chunk.start, chunk.end - chunk.start));
            QCOMPARE(QtLayout(kept.Layout(chunk)).lineCount(),
                     QtLayout(fresh.Layout(chunk)).lineCount());
            const TextLayout::Row row = kept.RowAt(at);
            QVERIFY(row == fresh.RowAt(at));
            QCOMPARE(kept.RowStart(row), fresh.RowStart(row));
            QCOMPARE(kept.RowEnd(row), fresh.RowEnd(row));
        }
    }
    // A piece held stays whole while the cache lets it go.
    kept.Reset();
    QCOMPARE(QtLayout(held).text(), heldText);
    QVERIFY(QtLayout(held).lineCount() > 0);
}

void TestMemo::layoutAcrossWholeLineSize()
{
    // A line is laid out whole up to a few kilobytes and in pieces beyond: an edit that
    // takes it across, either way, leaves no piece of the other kind behind.
    for (const std::size_t length : {4090, 4096, 4100, 4110}) {
        // Each length is tried with 12 bytes taken out and with 12 put in. 4100 becomes 4088 and
        // 4090 becomes 4102, so 4096 is crossed both ways, while other pairs stay on one side.
        for (const std::string& inserted : {std::string(), std::string(12, 'x')}) {
            std::string line;
            for (int i = 0; line.size() < length; ++i)
                line += "w" + std::to_string(i) + " ";
            // The loop stops after a whole word, a little too long; the cut makes the length
            // exact, which matters this close to the limit.
            line.resize(length);
            TextStore store;
            store.Assign("first\r\n" + line + "\r\nnext");
            QtTypesetter typesetter;
            typesetter.SetFont(QFont(QStringLiteral("DejaVu Sans"), 9));
            TextLayout kept(store, typesetter);
            kept.SetWidth(300);
            // The line begins at byte 7, behind "first" and its break. Steps of 97 bytes visit it
            // from end to end, so its pieces are in the cache before the edit.
            for (std::size_t at = 7; at < 7 + length; at += 97)
                kept.Layout(kept.ChunkAt(at));
            // Well inside the line and away from both its ends, so the edit changes only the
            // length and touches no break. That is also why Replaced is told false.
            const std::size_t pos = 3000, removed = inserted.empty() ? 12 : 0;
            store.Replace(pos, removed, store.Add(inserted));
            kept.Replaced(pos, removed, inserted.size(), false);

            TextLayout fresh(store, typesetter);
            fresh.SetWidth(300);
            // Goes on to the end of the store, so the line after the edited one, which has moved
            // by 12 bytes, is checked too.
            for (std::size_t at = 7; at < store.Size(); at += 97) {
                const TextLayout::Chunk chunk = kept.ChunkAt(at);
                QCOMPARE(chunk.end, fresh.ChunkAt(at).end);
                QCOMPARE(QtLayout(kept.Layout(chunk)).text(),
                         FromStore(store, chunk.start, chunk.end - chunk.start));
            }
        }
    }
}

void TestMemo::longLine()
{
    // A line many times longer than what is laid out at once: rows still break
    // between words, keys go where they should, and the text is what was typed.
    ShownForm form;
    const QByteArray line = CountingLine(30000);
    Prepare(form, line + "\r\nlast");
    MemoEditor* editor = EditorOf(form->Memo1);
    QAccessibleTextInterface* text = Accessible();

    int start = 0, end = 0, rows = 0;
    QString joined;
    // Puts rows and the characters between them together again. A row lost or read twice where the
    // line is cut would show in the joined text.
    for (int at = 0; at < line.size(); at = end + 1, ++rows) {
        joined += text->textAtOffset(at, QAccessible::LineBoundary, &start, &end);
        joined += text->text(end, end + 1);
    }
    QCOMPARE(joined, QString::fromLatin1(line) + "\n");
    QVERIFY(rows > 300);

    // Home and End keep to each row, and Down goes to the next, however the line is cut.
    for (int at = 0; at < 13000; at = end + 1) {
        text->textAtOffset(at, QAccessible::LineBoundary, &start, &end);
        // From the start of each row, End must stay within it, Home must come back to the same
        // place, and Down must reach the start of the next row, end + 1.
        text->setCursorPosition(start);
        QTest::keyClick(editor, Qt::Key_End);
        QVERIFY2(text->cursorPosition() >= start && text->cursorPosition() <= end,
                 qPrintable(QString::number(start)));
        QTest::keyClick(editor, Qt::Key_Home);
        QCOMPARE(text->cursorPosition(), start);
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(text->cursorPosition(), end + 1);
    }
    text->setCursorPosition(0);

    // From here the keys are mixed: an "x" at the end of the first row, a selection by Shift+Down
    // that Ctrl+End drops unharmed, a "y" at the end of the long line, reached by Up from the
    // last, and a "z" at the very start.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Up);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, "y");
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(editor, "z");
    const QByteArray typed = EditorText();
    QVERIFY(typed.startsWith("z0 1 2 3 "));
    QVERIFY(typed.endsWith(' ' + QByteArray("y\r\nlast")));
    QCOMPARE(typed.count('x'), 1);
    // Six bytes for the break and "last", three for "x", "y" and "z". An exact size and a single
    // CR LF show that wrapping put nothing into the text.
    QCOMPARE(typed.size(), line.size() + 6 + 3);
    QCOMPARE(typed.count("\r\n"), 1);
}

void TestMemo::tripleClickDeepInLongLine()
{
    // Far into a long line a third click takes the whole line, and one further off than a
    // drag would start from is a click of its own.
    ShownForm form;
    const QByteArray line = CountingLine(30000);
    Prepare(form, "first\r\n" + line + "\r\nlast");
    MemoEditor* editor = EditorOf(form->Memo1);
    // In bytes: "first" and its break take 7, and the 2 at the end take in the line's own break,
    // which a third click selects along with it.
    const std::size_t start = 7, end = start + std::size_t(line.size()) + 2;
    // Setting the caret deep in the line brings that part on screen, so the clicks below land
    // there and not near the line's start.
    editor->SetSelection(start + 25000, start + 25000);
    QWidget* viewport = editor->viewport();
    const QPoint at(40, 20);
    // The first point is within a small tremble of the hand and counts as the third click; the
    // second is 30 pixels lower and begins a new single click.
    for (const QPoint third : {at + QPoint(2, 1), at + QPoint(0, 30)}) {
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QVERIFY(editor->HasSelection());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, third);
        if (third == at + QPoint(2, 1)) {
            QCOMPARE(editor->Anchor(), start);
            QCOMPARE(editor->Caret(), end);
        } else {
            QVERIFY(!editor->HasSelection());
            // Besides dropping the selection, the caret must still be deep in the line: a position
            // worked out from the line's start would fall below start + 20000.
            QVERIFY(editor->Caret() > start + 20000 && editor->Caret() < end);
        }
    }
}

void TestMemo::pageKeysDeepInLongLine()
{
    // Far into a long line a page down shows the rows after the screen, the first one
    // cut off at its bottom on top; a page up goes back to where the screen was.
    ShownForm form;
    const QByteArray line = CountingLine(60000);
    Prepare(form, "first\r\n" + line + "\r\nlast");
    MemoEditor* editor = EditorOf(form->Memo1);
    editor->SetSelection(40000, 40000);
    const int height = editor->viewport()->height();
    // Keeps the first row of each screen on the way down, so that the way up can be checked
    // against it.
    std::vector<std::size_t> tops{FirstRowShown(*editor)};
    for (int page = 0; page < 3; ++page) {
        // The row under the lowest pixel line of the view, often only partly visible. It must be
        // the top row after the page down, so that no row is skipped unread.
        const std::size_t cut = editor->RowAround(editor->PositionAt(QPoint(5, height - 1))).first;
        QTest::keyClick(editor, Qt::Key_PageDown);
        QCOMPARE(FirstRowShown(*editor), cut);
        tops.push_back(cut);
    }
    // After three pages down `tops` has four entries and the last is on screen, so the way back
    // starts at index 2 and ends at the first screen.
    for (int page = 2; page >= 0; --page) {
        QTest::keyClick(editor, Qt::Key_PageUp);
        QCOMPARE(FirstRowShown(*editor), tops[std::size_t(page)]);
    }
}

void TestMemo::largeText()
{
    // Many lines: the end is reached at once, and what is typed there is saved.
    ShownForm form;
    const QByteArray text = NumberedLines(200000);
    Prepare(form, text);
    MemoEditor* editor = EditorOf(form->Memo1);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, "end");
    QTest::keyClick(editor, Qt::Key_Up);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClicks(editor, ">");
    QCOMPARE(EditorText(), text.chopped(13) + ">line 199999\r\nend");
    int start = 0, end = 0;
    QCOMPARE(Accessible()->textAtOffset(Accessible()->cursorPosition(), QAccessible::LineBoundary,
                                        &start, &end),
             QString(">line 199999"));
}

void TestMemo::colours()
{
    // The editor takes its colours from the palette, a dark one too.
    ShownForm form;
    Prepare(form, "\xE4\xE0\xED\xED\xFB\xE5 text");
    // Only the first three characters are selected, so one picture holds both highlighted and
    // ordinary text.
    Accessible()->setSelection(0, 0, 3);
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(40, 80, 160));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    EditorOf(form->Memo1)->setPalette(dark);
    const QImage shot = EditorOf(form->Memo1)->viewport()->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    // A point near the bottom right corner, away from the short text, shows the bare background.
    QCOMPARE(shot.pixel(shot.width() - 3, shot.height() - 3), QColor(30, 30, 30).rgb());
    QVERIFY(colours.contains(QColor(40, 80, 160).rgb() & 0xFFFFFF));
    QVERIFY(colours.contains(QColor(230, 230, 230).rgb() & 0xFFFFFF));
    // None of the colours set is black, so a black pixel would mean that something is still drawn
    // in a fixed colour instead of one from the palette.
    QVERIFY(!colours.contains(0xFFFFFF & QColor(Qt::black).rgb()));
}

void TestMemo::selectedLineBreaksShow()
{
    // An empty line inside a selection shows selected, as its line break is; the last
    // line, which has none, does not.
    ShownForm form;
    Prepare(form, "ab\r\n\r\ncd\r\n");
    MemoEditor* editor = EditorOf(form->Memo1);
    // Positions are bytes here: "ab" and its break are 0 to 3, the empty line starts at 4, "cd" at
    // 6, and the last line, with nothing in it, at 10.
    editor->SetSelection(0, editor->Store().Size());
    const QRgb highlight = editor->palette().color(QPalette::Highlight).rgb();
    const QImage shot = editor->viewport()->grab().toImage();
    // Whether the row that holds `pos` shows any of the highlight near its start.
    const auto highlightedInRow = [&](std::size_t pos) {
        // Goes down the left edge and asks the editor which position each pixel line belongs to,
        // so no row height is assumed. Only the first 24 pixels are searched, enough for the mark
        // of an empty line.
        for (int y = 0; y < shot.height(); ++y)
            if (editor->PositionAt(QPoint(0, y)) == pos)
                for (int x = 0; x < 24; ++x)
                    if (shot.pixel(x, y) == highlight)
                        return true;
        return false;
    };
    QVERIFY(highlightedInRow(0));
    QVERIFY(highlightedInRow(4));   // the empty line
    QVERIFY(!highlightedInRow(10)); // the last, after the final break
}

// The class has Q_OBJECT but is declared in a source file, so its moc output has to be included at
// the end of that file, where the class is already known.
OVRESTAL_TEST_MAIN(TestMemo)
#include "test_memo.moc"
