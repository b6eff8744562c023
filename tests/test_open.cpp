// The open command as a user meets it: the real window, file dialog and error box,
// on real files in a temporary folder.
#include "memoeditor.h"
#include "privileges.h"
#include "qtext.h"
#include "startfile.h"
#include "testsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// Presses Button1 through the global Form1, so the calling test must have its ShownForm alive. The
// outcome reports the file dialog and the error box separately, which lets a test tell a quiet
// open from a failed one.
CommandOutcome Open(const QString& name, FileDialogSeen* seen = nullptr)
{
    return RunCommand(Form1->Button1, AcceptFileDialog(name, seen));
}

// The bytes from `first` to `last`, both included.
QByteArray Run(int first, int last)
{
    QByteArray bytes;
    // The counter is an int because the range may end at 255: an unsigned char would wrap to 0
    // after 255 and never pass `last`.
    for (int byte = first; byte <= last; ++byte)
        bytes += char(byte);
    return bytes;
}
} // namespace

// Qt Test runs the private slots one by one; a slot whose name ends in _data fills the table for
// the slot of the same name without the suffix, which then runs once per row and reads it with
// QFETCH.
class TestOpen : public FolderTest
{
    Q_OBJECT

private slots:
    void cancelAndTheDialog();
    void noFileUnderTheName_data();
    void noFileUnderTheName();
    void loading_data();
    void loading();
    void whatTheEditorShows();
    void sameFileTwiceLeavesTheEditor();
    void labelUntouched();
    void errors_data();
    void errors();
    void capacityIsAnUpperBound();
    void readerLockDoesNotBlock();
    void cyrillicNameWithSpaces();
    void startFileName_data();
    void startFileName();
    void droppedFileOpens_data();
    void droppedFileOpens();
    void droppedFileError();
    void dialogsKeepNothing();
    void dialogsPreparedAhead();
};

void TestOpen::cancelAndTheDialog()
{
    ShownForm form;
    const QString path = Path("a.daxo");
    WriteBytes(path, "first");

    FileDialogSeen first;
    const CommandOutcome opened = Open(path, &first);
    QVERIFY(opened.dialogShown && !opened.boxShown);
    QCOMPARE(first.nameFilters, StoredNameFilters("OpenDialog1"));
    QCOMPARE(first.selectedNameFilter, StoredNameFilters("OpenDialog1").front());
    QCOMPARE(first.fileMode, QFileDialog::AnyFile);
    QCOMPARE(first.acceptMode, QFileDialog::AcceptOpen);
    // Nothing has been opened in this form yet, so the dialog has no name to propose; after the
    // first open the same field must read "a.daxo".
    QCOMPARE(first.typedName, QString());
    QCOMPARE(EditorText(), QByteArray("first"));

    // A changed file and a modified editor: Cancel must neither load nor reset anything.
    WriteBytes(path, "second");
    // Set by hand so that a load would show twice: in the text, which would become "second", and
    // in this flag.
    form->Memo1->Modified = true;
    FileDialogSeen second;
    const CommandOutcome cancelled = RunCommand(form->Button1, CancelFileDialog(&second));
    QVERIFY(cancelled.dialogShown && !cancelled.boxShown);
    QCOMPARE(second.nameFilters, StoredNameFilters("OpenDialog1"));
    QCOMPARE(second.fileMode, QFileDialog::AnyFile);
    QCOMPARE(second.acceptMode, QFileDialog::AcceptOpen);
    // The full path given at the first open comes back split: the bare name in the edit field, its
    // folder as the dialog's directory.
    QCOMPARE(second.typedName, QString("a.daxo"));
    QCOMPARE(second.directory, dir_->path());

    QCOMPARE(EditorText(), QByteArray("first"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());
    // Cancel must also leave the remembered name alone, since both commands propose it the next
    // time.
    QCOMPARE(LastOpened(), path);
    QCOMPARE(LabelText(), PromptText());
}

void TestOpen::noFileUnderTheName_data()
{
    QTest::addColumn<bool>("folder");

    QTest::newRow("nothing there") << false;
    QTest::newRow("a folder appears once the name is confirmed") << true;
}

// Confirming a name without a regular file behind it is no error: no box appears and the text
// stays, yet the name becomes the last opened one. The folder row checks that a directory found
// under the name gets the same quiet treatment.
void TestOpen::noFileUnderTheName()
{
    QFETCH(bool, folder);

    ShownForm form;
    WriteBytes(Path("a.daxo"), "kept");
    // This first open does two jobs: it gives the editor a text that must survive, and it sets the
    // folder in which the bare "b.daxo" is resolved later.
    QVERIFY(!Open(Path("a.daxo")).boxShown);

    // A bare name, typed in the folder the dialog opened in.
    const QString missing = Path("b.daxo");
    // The folder comes once the dialog has closed, before its command looks.
    const auto makeFolder = [&] {
        // QVERIFY leaves only the lambda when it fails; the failure is still recorded, and the
        // rest of the test goes on.
        if (folder)
            QVERIFY(QDir().mkdir(missing));
    };
    const CommandOutcome outcome =
        RunCommand(form->Button1, AcceptFileDialog("b.daxo", nullptr, makeFolder));
    QVERIFY(outcome.dialogShown);
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(EditorText(), QByteArray("kept"));
    QCOMPARE(LastOpened(), missing);

    // The change-data command proposes the name all the same.
    FileDialogSeen seen;
    // The dialog is cancelled because only its proposal matters here; nothing gets written under
    // the missing name.
    const CommandOutcome save = RunCommand(form->Button2, CancelFileDialog(&seen));
    QVERIFY(save.dialogShown && !save.boxShown);
    QCOMPARE(seen.typedName, QString("b.daxo"));
    QCOMPARE(seen.directory, dir_->path());
}

void TestOpen::loading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    // A final break opens one more, empty block: "abc" gives 1 and "abc\r\n" gives 2.
    QTest::addColumn<int>("lines");      // blocks the editor shows
    QTest::addColumn<QString>("untold"); // the error box once the text is shown; %1: the path

    // Built by count because a zero byte inside a plain literal would end the string when it is
    // turned into a QByteArray.
    const QByteArray z(1, '\0');
    QTest::newRow("empty file") << QByteArray("") << QByteArray("") << 1 << "";
    QTest::newRow("no final break") << QByteArray("abc") << QByteArray("abc") << 1 << "";
    QTest::newRow("final CR LF") << QByteArray("abc\r\n") << QByteArray("abc\r\n") << 2 << "";
    // The expected text has CR LF for every break, whatever the file used, so "a\nb\n" grows from
    // 4 bytes to 6.
    QTest::newRow("LF only") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n") << 3 << "";
    QTest::newRow("CR only") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n") << 3 << "";
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QByteArray("a\r\nb\r\nc\r\nd") << 4
                           << "";
    // Only CR followed by LF pairs up. Here LF comes first, so each byte is a break of its own:
    // "a", an empty line, "b".
    QTest::newRow("LF CR is two") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb") << 3 << "";
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb") << 3 << "";
    // Read from the left: LF, a lone CR, then the pair CR LF, which makes three breaks and four
    // blocks.
    QTest::newRow("only breaks") << QByteArray("\n\r\r\n") << QByteArray("\r\n\r\n\r\n") << 4 << "";
    // Bytes 10 and 13 are the only ones to change: each stands alone between its neighbours, so
    // each becomes CR LF and the text has three blocks. All the others must come through as they
    // are.
    QTest::newRow("every non-zero byte")
        << Run(1, 255) << Run(1, 9) + "\r\n" + Run(11, 12) + "\r\n" + Run(14, 255) << 3 << "";
    // The text ends at the first zero byte, and the user is told what of the file is not
    // shown: a save under the name would leave it out.
    const QString cut = "The text of \"%1\" ends at its first zero byte: %2 of its %3 bytes are "
                        "not shown, and a save under this name leaves them out.";
    // Passing "%1" as the first argument keeps that placeholder for the path, which is known only
    // in the test; the three-argument arg() substitutes in one pass and does not touch it again.
    // The zero byte itself counts as not shown, hence 4 of 4.
    QTest::newRow("zero byte first") << z + "abc" << QByteArray("") << 1 << cut.arg("%1", "4", "4");
    QTest::newRow("zero byte inside")
        << "ab" + z + "c\nd" << QByteArray("ab") << 1 << cut.arg("%1", "4", "6");
    // The numbers count bytes of the file, not of the text: "ab\n" is 3 of 5 bytes, so 2 are not
    // shown, although the editor holds 4 bytes after the break became CR LF.
    QTest::newRow("zero byte after a break")
        << "ab\n" + z + "c" << QByteArray("ab\r\n") << 2 << cut.arg("%1", "2", "5");
    // 3 bytes come before the zero, then 1 + 5 + 6 = 12 from it to the end, 15 together. Breaks
    // behind the zero byte add no lines.
    QTest::newRow("zero byte before CR LF lines")
        << "abc" + z + "def\r\nmore\r\n"
        << QByteArray("abc") << 1 << cut.arg("%1", "12", "15");
    // The explicit length 6 keeps the zeros of the literal. The mark is not interpreted: its two
    // bytes and the H are plain text, and the zero at index 3 ends it, leaving 3 of 6 out.
    QTest::newRow("UTF-16 with its byte-order mark")
        << QByteArray("\xFF\xFEH\0i\0", 6) << QByteArray("\xFF\xFEH") << 1
        << cut.arg("%1", "3", "6");
    // Spelled out instead of built from `cut`, because a single byte takes the singular: "is not
    // shown", "leaves it out".
    QTest::newRow("zero byte last")
        << "abc" + z << QByteArray("abc") << 1
        << "The text of \"%1\" ends at its first zero byte: 1 of its 4 bytes is not shown, and a "
           "save under this name leaves it out.";
}

void TestOpen::loading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QFETCH(int, lines);
    QFETCH(QString, untold);

    ShownForm form;
    // Some text has to be there first, or the rows that expect an empty editor would pass even if
    // nothing was loaded.
    form->Memo1->Lines->Text = "what was there";
    const QString path = Path("a.daxo");
    WriteBytes(path, bytes);

    const CommandOutcome outcome = Open(path);
    QVERIFY(outcome.dialogShown);
    // The box must appear exactly in the rows that name a message. Even then the load counts: the
    // checks below on text, lines and last name apply to both kinds of row.
    QCOMPARE(outcome.boxShown, !untold.isEmpty());
    if (!untold.isEmpty())
        COMPARE_ERROR_BOX(outcome.box, untold, path);
    QCOMPARE(EditorText(), text);
    // The shown text separates its blocks with a single LF, so the breaks plus one give the number
    // of blocks.
    QCOMPARE(ShownText().count(u'\n') + 1, lines);
    QCOMPARE(LastOpened(), path);
    // Normalising the breaks and cutting at a zero byte concern the editor only; opening must not
    // write to the file.
    QCOMPARE(FileBytes(path), bytes);
}

void TestOpen::whatTheEditorShows()
{
    ShownForm form;
    const QString path = Path("a.daxo");
    WriteBytes(path, "\xCF\xF0\xE8\xE2\xE5\xF2\xA0\x98\n\xB9 \x88\r\n");

    QVERIFY(!Open(path).boxShown);
    const QStringList lines = ShownText().split(u'\n');
    QCOMPARE(lines.size(), 3);
    // The file's bytes are read as Windows-1251: 0xCF is "П", 0xA0 the no-break space. That code
    // page has no character for 0x98, and it is expected to show as the control character U+0098
    // rather than be dropped or replaced.
    QCOMPARE(lines.at(0), QString::fromUtf16(u"Привет\u00A0\u0098"));
    QCOMPARE(lines.at(1), QString("№ €"));
    QCOMPARE(lines.at(2), QString());
}

// Opening a file whose text equals the editor's must not replace it, since a replacement would
// lose the undo history, the cursor and the modified flag. Each of the three is set to a telling
// value before the second open.
void TestOpen::sameFileTwiceLeavesTheEditor()
{
    ShownForm form;
    const QString path = Path("a.daxo");
    // LF breaks: the file's bytes differ from the editor text, the text does not.
    WriteBytes(path, "one\ntwo\nthree\n");
    QVERIFY(!Open(path).boxShown);
    QCOMPARE(EditorText(), QByteArray("one\r\ntwo\r\nthree\r\n"));

    // Something to undo, the text as before, the cursor somewhere inside.
    MemoEditor* editor = EditorOf(form->Memo1);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(editor)->textInterface();
    editor->setFocus();
    // Typing a letter and deleting it leaves the text as it was but gives the editor something to
    // undo.
    QTest::keyClick(editor, Qt::Key_X);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(EditorText(), QByteArray("one\r\ntwo\r\nthree\r\n"));
    // Position 6 lies inside "two", neither at the start nor at the end, so a cursor reset by a
    // load would be noticed.
    text->setCursorPosition(6);
    form->Memo1->Modified = true;
    QVERIFY(editor->CanUndo());

    QVERIFY(!Open(path).boxShown);
    QCOMPARE(EditorText(), QByteArray("one\r\ntwo\r\nthree\r\n"));
    QCOMPARE(text->cursorPosition(), 6);
    QVERIFY(editor->CanUndo());
    QVERIFY(EditorOf(form->Memo1)->IsModified());

    // Another file's text replaces it.
    WriteBytes(Path("b.daxo"), "other");
    // The counterpart: with a different text the load must go through, which shows that the second
    // open was left out because of equal text and not for some other reason.
    QVERIFY(!Open(Path("b.daxo")).boxShown);
    QCOMPARE(EditorText(), QByteArray("other"));
    QCOMPARE(ShownText(), QString("other"));
}

void TestOpen::labelUntouched()
{
    ShownForm form;
    WriteBytes(Path("a.daxo"), "a");
    QVERIFY(!Open(Path("a.daxo")).boxShown);
    QCOMPARE(LabelText(), PromptText());

    // Even a cancelled Button2 command puts the completion message on the label, so nothing needs
    // to be saved to get there.
    QVERIFY(RunCommand(form->Button2, CancelFileDialog()).dialogShown);
    QCOMPARE(LabelText(), CompletedText);
    QCOMPARE(FromAnsi(form->Label1->Caption), CompletedText);

    // Whatever the open command does next, the completion message stays.
    WriteBytes(Path("b.daxo"), "b");
    QVERIFY(!Open(Path("b.daxo")).boxShown);
    QVERIFY(!Open(Path("missing.daxo")).boxShown);
    QVERIFY(RunCommand(form->Button1, CancelFileDialog()).dialogShown);
    // A FIFO takes the open command down its error path without any change of permissions, so the
    // label is checked after a load, a missing file, a cancel and an error.
    QVERIFY(::mkfifo(QFile::encodeName(Path("fifo.daxo")).constData(), 0600) == 0);
    QVERIFY(Open(Path("fifo.daxo")).boxShown);
    QCOMPARE(LabelText(), CompletedText);
    // "b" was the last text really loaded; the three commands after it left the editor alone.
    QCOMPARE(EditorText(), QByteArray("b"));
}

namespace {

// What errors() arranges before the open. The first three concern the file itself; the last two
// leave an ordinary file and lower the memo's capacity instead.
enum class Fault
{
    Unreadable,
    LockedForWriting,
    Fifo,
    OverCapacity,
    BreaksOverCapacity // the file fits, the text its lone breaks make does not
};

} // namespace

void TestOpen::errors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message"); // %1: the full path

    QTest::newRow("unreadable") << "a.daxo" << Fault::Unreadable
                                << "Cannot open file \"%1\". Permission denied.";
    QTest::newRow("unreadable, Cyrillic name")
        << "Мой файл.daxo" << Fault::Unreadable << "Cannot open file \"%1\". Permission denied.";
    QTest::newRow("locked for writing")
        << "a.daxo" << Fault::LockedForWriting
        << "Cannot open file \"%1\". The file is locked by another program.";
    QTest::newRow("FIFO") << "a.daxo" << Fault::Fifo
                          << "Cannot open file \"%1\". Not a regular file.";
    QTest::newRow("over capacity")
        << "a.daxo" << Fault::OverCapacity << "Text exceeds memo capacity.";
    QTest::newRow("LF breaks over capacity")
        << "a.daxo" << Fault::BreaksOverCapacity << "Text exceeds memo capacity.";
}

// Whatever the reason, a failed open shows one box and keeps the text, the modified flag and the
// label. The name is remembered all the same, as for a missing file.
void TestOpen::errors()
{
    QFETCH(QString, name);
    QFETCH(Fault, fault);
    QFETCH(QString, message);

    ShownForm form;
    form->Memo1->Lines->Text = "kept\r\ntext";
    form->Memo1->Modified = true;
    const QString path = Path(name);
    // Lengths matter for the capacity rows: "new content\r\n" is 13 bytes, while "new\ncontent\n"
    // is 12 in the file and 14 once both breaks are CR LF.
    const QByteArray content =
        fault == Fault::BreaksOverCapacity ? "new\ncontent\n" : "new content\r\n";
    if (fault == Fault::Fifo)
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else
        WriteBytes(path, content);

    // Declared outside the switch so that the lock and the dropped capabilities last beyond their
    // case and are still in force when the command runs.
    std::optional<LockHolder> lock;
    std::optional<DacCapabilitiesDropped> noOverride;
    switch (fault) {
    case Fault::Unreadable:
        QVERIFY(QFile::setPermissions(path, {}));
        // With the capability to override file modes, as root has, the file would open despite its
        // empty permissions. The check below makes sure the fixture really is unreadable, so the
        // row can't fail for a misleading reason.
        noOverride.emplace();
        QVERIFY2(!QFile(path).open(QIODevice::ReadOnly), "the fixture is readable");
        break;
    case Fault::LockedForWriting:
        lock.emplace(path, true);
        // The lock has to be in place before the command starts; otherwise the open could win the
        // race and succeed.
        QVERIFY(lock->WaitUntilHeld());
        break;
    case Fault::Fifo:
        break;
    case Fault::OverCapacity:
        // One byte less than the file: capacity 12 for 13 bytes.
        form->Memo1->SetCapacity(static_cast<std::size_t>(content.size()) - 1);
        break;
    case Fault::BreaksOverCapacity:
        // Exactly the file's 12 bytes, so a check on the file's size alone would let it through;
        // the text of 14 bytes is what exceeds the limit.
        form->Memo1->SetCapacity(static_cast<std::size_t>(content.size()));
        break;
    }

    const CommandOutcome outcome = Open(path);
    // The override is needed off only while the command runs, so it ends here, ahead of the
    // checks.
    noOverride.reset();
    QVERIFY(outcome.dialogShown);
    QVERIFY(outcome.boxShown);
    COMPARE_ERROR_BOX(outcome.box, message, path);

    QCOMPARE(EditorText(), QByteArray("kept\r\ntext"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());
    QCOMPARE(LabelText(), PromptText());
    QCOMPARE(LastOpened(), path);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// The limit itself is allowed: 5 bytes fit a capacity of 5. Together with the over-capacity rows
// of errors(), which exceed it by one or two, this pins the boundary.
void TestOpen::capacityIsAnUpperBound()
{
    ShownForm form;
    form->Memo1->SetCapacity(5);
    WriteBytes(Path("a.daxo"), "12345");
    const CommandOutcome outcome = Open(Path("a.daxo"));
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    QCOMPARE(EditorText(), QByteArray("12345"));
}

void TestOpen::readerLockDoesNotBlock()
{
    ShownForm form;
    const QString path = Path("a.daxo");
    WriteBytes(path, "shared");
    // With false the holder takes a shared lock, as another reader would; errors() passes true for
    // the exclusive one that must stop the open.
    LockHolder reader(path, false);
    QVERIFY(reader.WaitUntilHeld());
    const CommandOutcome outcome = Open(path);
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    QCOMPARE(EditorText(), QByteArray("shared"));
}

void TestOpen::cyrillicNameWithSpaces()
{
    ShownForm form;
    QVERIFY(QDir(dir_->path()).mkdir("Мои файлы"));
    const QString path = Path("Мои файлы/новый файл.daxo");
    WriteBytes(path, "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0");

    const CommandOutcome outcome = Open(path);
    QVERIFY(outcome.dialogShown);
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    QCOMPARE(ShownText(), QString("Привет, мир"));
    QCOMPARE(LastOpened(), path);
    // The component stores the name as bytes in the file system's encoding, not in the encoding of
    // the editor's text, so a Cyrillic path has to match encodeName exactly.
    QCOMPARE(QByteArray::fromStdString(form->OpenDialog1->FileName), QFile::encodeName(path));
}

// The file named on the command line, once Qt took its options: the first argument, made a
// full path as the open dialog gives it.
void TestOpen::startFileName_data()
{
    const QString here = QDir::currentPath();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    // The first element is the program's own name and never counts as a file; alone it gives an
    // empty result.
    QTest::newRow("none") << QStringList{"Ovrestal"} << QString();
    QTest::newRow("full path") << QStringList{"Ovrestal", "/data/a.daxo"} << "/data/a.daxo";
    QTest::newRow("relative") << QStringList{"Ovrestal", "a.daxo"} << here + "/a.daxo";
    // Every step is the kernel's to follow, as given: ".." after a link leads elsewhere than
    // up the text, and "." after a file is refused.
    QTest::newRow("'..' kept") << QStringList{"Ovrestal", "sub/../a.daxo"}
                               << here + "/sub/../a.daxo";
    QTest::newRow("'.' steps kept")
        << QStringList{"Ovrestal", "./sub/.//a.daxo"} << here + "/./sub/.//a.daxo";
    // Cleaning the path would turn this into "a.daxo" and open a file where the given path must
    // fail.
    QTest::newRow("final '/.' kept") << QStringList{"Ovrestal", "a.daxo/."} << here + "/a.daxo/.";
    QTest::newRow("first of two") << QStringList{"Ovrestal", "/a.daxo", "/b.daxo"} << "/a.daxo";
    QTest::newRow("empty one skipped") << QStringList{"Ovrestal", "", "/b.daxo"} << "/b.daxo";
    QTest::newRow("Cyrillic, spaces") << QStringList{"Ovrestal", "/д а/ф.daxo"} << "/д а/ф.daxo";
    // The "--" only ends the options and is dropped; what follows is a name even if it looks like
    // an option.
    QTest::newRow("after --") << QStringList{"Ovrestal", "--", "--help"} << here + "/--help";
    // Just the first "--" is a separator, so the second becomes a relative name and gets the
    // current folder in front.
    QTest::newRow("a second -- is a name") << QStringList{"Ovrestal", "--", "--"} << here + "/--";
}

void TestOpen::startFileName()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    std::vector<std::string> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(argument.toStdString());
    QCOMPARE(QString::fromStdString(StartFileName(bytes)), name);
}

void TestOpen::droppedFileOpens_data()
{
    // The target is a name rather than a widget because the rows are made before the form exists;
    // the test looks the widget up.
    QTest::addColumn<QString>("target");
    QTest::newRow("on the editor") << "Memo1";
    QTest::newRow("on the label") << "Label1";
    QTest::newRow("on a button") << "Button2";
}

void TestOpen::droppedFileOpens()
{
    // As the open command opens it: the text replaced, and the save proposes its name.
    QFETCH(QString, target);
    ShownForm form;
    form->Memo1->Lines->Text = "old";
    const QString path = Path("Мой файл.daxo"), other = Path("b.daxo");
    WriteBytes(path, "dropped\r\ntext");
    WriteBytes(other, "second");
    // For the editor the drop goes to the viewport, the child widget that receives a scroll area's
    // mouse and drop events.
    QWidget* widget = target == "Memo1"    ? EditorOf(form->Memo1)->viewport()
                      : target == "Label1" ? WidgetOf(form->Label1)
                                           : WidgetOf(form->Button2);
    // Two files are dropped at once, and only the first may be opened: the checks below find its
    // text and its name, not those of "b.daxo".
    const auto drag = FileDrag({path, other});
    QVERIFY(DropOn(widget, *drag));
    QCOMPARE(EditorText(), QByteArray("dropped\r\ntext"));
    QVERIFY(!EditorOf(form->Memo1)->IsModified());
    QCOMPARE(FromSystem(form->OpenDialog1->FileName), path);
    FileDialogSeen seen;
    QVERIFY(RunCommand(form->Button2, CancelFileDialog(&seen)).dialogShown);
    QCOMPARE(seen.typedName, QFileInfo(path).fileName());

    // Other text still inserts, a web address too.
    form->Memo1->Lines->Text = "";
    QMimeData text;
    text.setText("plain");
    QVERIFY(DropOn(EditorOf(form->Memo1)->viewport(), text));
    QCOMPARE(EditorText(), QByteArray("plain"));
    // This address names no local file, so it is inserted as text after "plain" instead of being
    // opened.
    const auto web = FileDrag({"https://example.org/a.daxo"});
    QVERIFY(DropOn(EditorOf(form->Memo1)->viewport(), *web));
    QCOMPARE(EditorText(), QByteArray("plainhttps://example.org/a.daxo"));
    // And text dropped elsewhere on the window is nobody's.
    QVERIFY(!DropOn(WidgetOf(form->Label1), text));
}

void TestOpen::droppedFileError()
{
    // As the open command says it: in the error box, the text kept.
    ShownForm form;
    form->Memo1->Lines->Text = "kept";
    const QString path = Path("a.daxo");
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    MessageBoxSeen box;
    ModalScript script;
    // The answer to the box is scripted before the drop, because a modal box would otherwise wait
    // for a user.
    script.Then(PressOk(&box));
    const auto drag = FileDrag({path});
    QVERIFY(DropOn(EditorOf(form->Memo1)->viewport(), *drag));
    // Waits with the event loop running, so the box may also come up after the drop has returned;
    // `box` is read only once the script is done.
    QTRY_VERIFY(script.Done());
    COMPARE_ERROR_BOX(box, "Cannot open file \"%1\". Not a regular file.", path);
    QCOMPARE(EditorText(), QByteArray("kept"));
}

// Nothing of the dialogs outlives the run: Qt's settings file (their history, folder and
// view) is neither written nor read, by the dialogs made ahead either.
void TestOpen::dialogsKeepNothing()
{
    const QDir config(QFile::decodeName(qgetenv("XDG_CONFIG_HOME")));
    QVERIFY(config.exists());
    QVERIFY(config.mkpath("."));
    ShownForm form;
    // The dialogs must have been made ahead before the first command, or their preparation would
    // not be covered by the check at the end.
    QVERIFY(DialogsPrepared());
    const QString path = Path("a.daxo");
    WriteBytes(path, "text\r\n");
    QVERIFY(Open(path).dialogShown);
    QVERIFY(RunCommand(form->Button2, AcceptFileDialog(path)).dialogShown);
    QVERIFY(RunCommand(form->Button1, CancelFileDialog()).dialogShown);
    // Hidden entries are listed too, so a dot file or an empty subfolder would also fail the test.
    QCOMPARE(config.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// The dialogs do their one-time work ahead, once the window is painted; at the click they
// still open as the component says at that moment: on the folder and with the name of
// the file opened last, from the command line before the preparation or through the
// prepared dialog itself.
void TestOpen::dialogsPreparedAhead()
{
    QVERIFY(QDir(dir_->path()).mkdir("other"));
    const QString first = Path("a.daxo"), second = Path("other/b.daxo");
    WriteBytes(first, "first");
    WriteBytes(second, "second");
    // Asks both commands for their proposal and cancels each dialog, so that asking changes
    // neither the remembered name nor the folder. The casts give the list the single element type
    // it needs.
    const auto proposed = [](const QString& folder, const QString& name) {
        for (TControl* button :
             {static_cast<TControl*>(Form1->Button1), static_cast<TControl*>(Form1->Button2)}) {
            FileDialogSeen seen;
            QVERIFY(RunCommand(button, CancelFileDialog(&seen)).dialogShown);
            QCOMPARE(seen.acceptMode,
                     button == Form1->Button1 ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
            QCOMPARE(seen.nameFilters, StoredNameFilters("OpenDialog1"));
            QCOMPARE(seen.directory, folder);
            QCOMPARE(seen.typedName, name);
        }
    };
    {
        ShownForm form;
        // Comes before the preparation on purpose: dialogs made ahead must not fix the folder and
        // name at an earlier state.
        OpenStartFile(*Form1, ToSystem(first));
        QVERIFY(DialogsPrepared());
        proposed(dir_->path(), "a.daxo");
        // A failed check inside `proposed` returns only from the lambda, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
    }
    // The first form is gone with its scope, and its name with it: the new form's dialog must
    // start with an empty name.
    ShownForm form;
    QVERIFY(DialogsPrepared());
    FileDialogSeen seen;
    const CommandOutcome opened = Open(second, &seen);
    QVERIFY(opened.dialogShown && !opened.boxShown);
    QCOMPARE(seen.typedName, QString());
    QCOMPARE(EditorText(), QByteArray("second"));
    // The second file was opened through a prepared dialog in another folder, so both the folder
    // and the name must have moved on for both commands.
    proposed(Path("other"), "b.daxo");
}

OVRESTAL_TEST_MAIN(TestOpen)
#include "test_open.moc"
