// The change-data command as a user meets it: the real window, file dialog and error
// box, on real files in a temporary folder, and real faults: permissions, locks held
// by another program, a full disk.
#include "memoeditor.h"
#include "privileges.h"
#include "qtext.h"
#include "readingrules.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <optional>
#include <sys/resource.h>

namespace {

// Drives the main window through its open and save commands and checks what a user would find
// afterwards: file bytes, folder listing, editor text, modified flag, label and error box. A test
// makes a ShownForm first, since Open and Save press buttons of the global Form1, then runs a
// command with a script that answers the file dialog. The CommandOutcome tells whether the dialog
// and the error box came up. The fault test sets up one obstacle, runs the save, and lifts the
// obstacle before it looks at what is left.
CommandOutcome Open(const QString& name)
{
    return RunCommand(Form1->Button1, AcceptFileDialog(name));
}

CommandOutcome Save(const QString& name, FileDialogSeen* seen = nullptr)
{
    return RunCommand(Form1->Button2, AcceptFileDialog(name, seen));
}

// Types each character as one key press carrying it, as a keyboard layout delivers it
// (QTest::keyClicks cannot: it sends only Latin-1). A surrogate pair is one character;
// "\n" is the Return key.
void TypeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            QTest::keyClick(widget, Qt::Key_Return);
            continue;
        }
        // A high surrogate takes the next unit with it, unless it is the last one in the text. In
        // "a😀b", four units long, the presses carry units 0, 1 to 2, and 3.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length),
                            Qt::NoModifier);
        // The loop adds the other 1 itself, so a pair moves on by two units in all.
        i += length - 1;
    }
}

} // namespace

// The listings compared below name just the files a test made, so the folder in dir_ has to be
// empty at the start of each test and of each row of a table.
class TestSave : public FolderTest
{
    Q_OBJECT

private slots:
    void dialogBeforeAnyOpen();
    void cancelWritesNothing();
    void replacesWithoutAQuestion();
    void nameWithoutExtension();
    void otherNameThenTheOpenedOneAgain();
    void roundTrip_data();
    void roundTrip();
    void typing_data();
    void typing();
    void pasting();
    void errors_data();
    void errors();
    void symbolicLinkKept();
};

void TestSave::dialogBeforeAnyOpen()
{
    ShownForm form;
    QTest::keyClicks(EditorOf(form->Memo1), "typed");
    QVERIFY(EditorOf(form->Memo1)->IsModified());

    FileDialogSeen seen;
    QString labelMeanwhile;
    const ModalScript::Step cancel = CancelFileDialog(&seen);
    // The script runs while the dialog is open, which is the one moment to read the label during
    // the command. It then has to call cancel itself, as that step is what fills seen and closes
    // the dialog. The captured references hold because RunCommand comes back after the dialog is
    // done.
    const CommandOutcome outcome = RunCommand(form->Button2, [&](QWidget* modal) {
        labelMeanwhile = LabelText();
        cancel(modal);
    });
    QVERIFY(outcome.dialogShown && !outcome.boxShown);
    QCOMPARE(labelMeanwhile, CompletedText);
    // Nothing has been opened yet, so the dialog has no name to propose.
    QCOMPARE(seen.typedName, QString());
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
    // With this off the dialog takes the name of an existing file without asking;
    // replacesWithoutAQuestion relies on it. The empty suffix below is what leaves a name without
    // an extension as typed.
    QVERIFY(!seen.confirmOverwrite);
    QCOMPARE(seen.defaultSuffix, QString());
    QCOMPARE(seen.nameFilters, StoredNameFilters("SaveDialog1"));
    QCOMPARE(seen.selectedNameFilter, StoredNameFilters("SaveDialog1").front());

    QCOMPARE(LabelText(), CompletedText);
    QCOMPARE(EditorText(), QByteArray("typed"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());
    // The open dialog's name is what a later save proposes, so a cancelled save must not set it.
    QVERIFY(form->OpenDialog1->FileName.empty());
}

void TestSave::cancelWritesNothing()
{
    ShownForm form;
    const QString path = Path("a.daxo");
    WriteBytes(path, "old");
    QVERIFY(!Open(path).boxShown);
    QTest::keyClicks(EditorOf(form->Memo1), "new ");
    // Taken after the open and before the command, so that a file the cancelled save left behind
    // would show as a difference.
    const QStringList before = Listing(dir_->path());

    FileDialogSeen seen;
    const CommandOutcome outcome = RunCommand(form->Button2, CancelFileDialog(&seen));
    QVERIFY(outcome.dialogShown && !outcome.boxShown);
    QCOMPARE(seen.typedName, QString("a.daxo"));
    QCOMPARE(seen.directory, dir_->path());

    QCOMPARE(LabelText(), CompletedText);
    QCOMPARE(Listing(dir_->path()), before);
    QCOMPARE(FileBytes(path), QByteArray("old"));
    // After an open the caret is at the start, so "new " goes in front of "old".
    QCOMPARE(EditorText(), QByteArray("new old"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());
    QCOMPARE(FromSystem(form->OpenDialog1->FileName), path);
}

void TestSave::replacesWithoutAQuestion()
{
    ShownForm form;
    const QString path = Path("a.daxo");
    WriteBytes(path, "old\nlines\n");
    QVERIFY(!Open(path).boxShown);
    QTest::keyClicks(EditorOf(form->Memo1), "new ");
    QVERIFY(EditorOf(form->Memo1)->IsModified());

    FileDialogSeen seen;
    const CommandOutcome outcome = Save(path, &seen);
    QVERIFY(outcome.dialogShown);
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text)); // no "replace it?" either
    // A modal window still up here would be one the script did not expect, such as a second
    // question.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(seen.typedName, QString("a.daxo"));
    // The file had bare LF breaks; the save writes CR LF, and the editor text below has them as
    // well.
    QCOMPARE(FileBytes(path), QByteArray("new old\r\nlines\r\n"));
    // The listing also shows that no helper file stays next to the saved one.
    QCOMPARE(Listing(dir_->path()), QStringList{"a.daxo"});
    QVERIFY(!EditorOf(form->Memo1)->IsModified());
    QCOMPARE(LabelText(), CompletedText);
    QCOMPARE(EditorText(), QByteArray("new old\r\nlines\r\n"));
}

void TestSave::nameWithoutExtension()
{
    ShownForm form;
    QTest::keyClicks(EditorOf(form->Memo1), "plain");
    const CommandOutcome outcome = Save(Path("plain"));
    QVERIFY(outcome.dialogShown);
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    QCOMPARE(Listing(dir_->path()), QStringList{"plain"});
    QCOMPARE(FileBytes(Path("plain")), QByteArray("plain"));
    QVERIFY(!EditorOf(form->Memo1)->IsModified());
    // Saving under a name does not make it the opened one: the open dialog's name stays empty.
    QVERIFY(form->OpenDialog1->FileName.empty());
}

void TestSave::otherNameThenTheOpenedOneAgain()
{
    ShownForm form;
    const QString opened = Path("a.daxo");
    WriteBytes(opened, "a");
    QVERIFY(!Open(opened).boxShown);
    QTest::keyClicks(EditorOf(form->Memo1), "b");

    const CommandOutcome saved = Save(Path("b.daxo"));
    QVERIFY2(!saved.boxShown, qPrintable(saved.box.text));
    QCOMPARE(FileBytes(Path("b.daxo")), QByteArray("ba"));
    QCOMPARE(FileBytes(opened), QByteArray("a"));
    // This name still leads to the first file although the last save went to b.daxo, and the next
    // proposal is made from it.
    QCOMPARE(FromSystem(form->OpenDialog1->FileName), opened);

    // The next command proposes the opened name, not the one last saved under.
    FileDialogSeen seen;
    QVERIFY(RunCommand(form->Button2, CancelFileDialog(&seen)).dialogShown);
    QCOMPARE(seen.typedName, QString("a.daxo"));
    QCOMPARE(seen.directory, dir_->path());
}

void TestSave::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray every;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int byte = 1; byte <= 255; ++byte)
        every += char(byte);
    QTest::newRow("every non-zero byte") << every;
    // The literal is split after each escape because a hex escape takes all hex digits that
    // follow: "\xA0b" would be read as one number, and so would "\x98c".
    QTest::newRow("no-break space and 0x98") << QByteArray("a\xA0"
                                                           "b\x98"
                                                           "c\r\n");
    QTest::newRow("LF only") << QByteArray("one\ntwo\n");
    QTest::newRow("CR only") << QByteArray("one\rtwo\r");
    QTest::newRow("LF CR") << QByteArray("one\n\rtwo");
    QTest::newRow("final break") << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("no final break") << QByteArray("one\r\ntwo");
    QTest::newRow("empty") << QByteArray("");
}

void TestSave::roundTrip()
{
    QFETCH(QByteArray, bytes);

    ShownForm form;
    const QString source = Path("source.daxo");
    const QString target = Path("target.daxo");
    WriteBytes(source, bytes);
    QVERIFY(!Open(source).boxShown);
    // Set by hand, since nothing is typed here; otherwise the last check could not show that the
    // save cleared the flag.
    form->Memo1->Modified = true;

    const CommandOutcome outcome = Save(target);
    QVERIFY(outcome.dialogShown);
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    // The file is compared with what the reading rules make of the source bytes, not with the
    // source itself: the save writes the text as it was read, and reading may already have changed
    // it.
    const QByteArray expected =
        QByteArray::fromStdString(ReadingRulesByteByByte(bytes.toStdString()));
    // QFileInfo::size gives 0 for a missing file too, so without this check the empty row could
    // match on size with nothing written.
    QVERIFY(QFileInfo::exists(target));
    QCOMPARE(QFileInfo(target).size(), expected.size());
    QCOMPARE(FileBytes(target), expected);
    // The save went to another name, so the source must keep its bytes even where the reading
    // rules changed the text.
    QCOMPARE(FileBytes(source), bytes);
    QVERIFY(!EditorOf(form->Memo1)->IsModified());
}

void TestSave::typing_data()
{
    // The column "shown" is what the editor has before the save and "bytes" what the file gets. A
    // character the code page lacks is thus already "?" on the screen, not first in the file.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Cyrillic") << "Привет, Ёж"
                              << "Привет, Ёж" << QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6");
    // The literal is split so that the "1" is not taken into the hex escape.
    QTest::newRow("numero sign") << "№1"
                                 << "№1"
                                 << QByteArray("\xB9"
                                               "1");
    QTest::newRow("guillemets") << "«»"
                                << "«»" << QByteArray("\xAB\xBB");
    QTest::newRow("euro sign") << "€"
                               << "€" << QByteArray("\x88");
    QTest::newRow("CJK") << "a日b"
                         << "a?b" << QByteArray("a?b");
    // One "?" here, because TypeText sends both halves in one key press. A form resource gives two
    // for the same character.
    QTest::newRow("emoji, one ? for the pair") << "a😀b"
                                               << "a?b" << QByteArray("a?b");
    QTest::newRow("Return") << "a\nb"
                            << "a\nb" << QByteArray("a\r\nb");
}

void TestSave::typing()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QByteArray, bytes);

    ShownForm form;
    MemoEditor* editor = EditorOf(form->Memo1);
    editor->setFocus();
    TypeText(editor, typed);
    // The editor shows a break as "\n", while the file below gets CR LF.
    QCOMPARE(ShownText(), shown);
    QVERIFY(EditorOf(form->Memo1)->IsModified());

    const CommandOutcome outcome = Save(Path("typed.daxo"));
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    QCOMPARE(FileBytes(Path("typed.daxo")), bytes);
}

void TestSave::pasting()
{
    ShownForm form;
    const QString pasted = "x日😀\n€";
    QGuiApplication::clipboard()->setText(pasted);
    // Where the clipboard does not give back what was set, the paste would test nothing, so the
    // test is skipped and not failed.
    if (QGuiApplication::clipboard()->text() != pasted)
        QSKIP("this platform's clipboard keeps no text");

    MemoEditor* editor = EditorOf(form->Memo1);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    // One "?" for 日 and one for the pair 😀, as with typing; the euro sign is in the code page and
    // stays.
    QCOMPARE(ShownText(), QString("x??\n€"));

    const CommandOutcome outcome = Save(Path("pasted.daxo"));
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    QCOMPARE(FileBytes(Path("pasted.daxo")), QByteArray("x??\r\n\x88"));
}

namespace {

// Names what stands in the way of the save; errors() sets it up in the matching case of its
// switch. The disk full rows share one value and differ in size and sizeLimit.
enum class Fault
{
    ReadOnly,
    MissingFolder,
    FolderAppears,
    LockedByWriter,
    LockedByReader,
    DiskFull
};

} // namespace

void TestSave::errors_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("old");            // a file with old bytes is there
    QTest::addColumn<int>("size");            // of the editor text
    QTest::addColumn<qlonglong>("sizeLimit"); // for the disk full cases
    QTest::addColumn<QString>("message");     // %1: the full path

    // Faults met on opening the target name the path and the cause; a fault met while writing
    // gives just "Stream write error.", as in the disk full rows.
    const QString cannot = "Cannot create file \"%1\". ";
    QTest::newRow("read-only target")
        << Fault::ReadOnly << "a.daxo" << true << 100 << 0LL << cannot + "Permission denied.";
    QTest::newRow("missing folder") << Fault::MissingFolder << "missing/a.daxo" << false << 100
                                    << 0LL << cannot + "No such file or directory.";
    QTest::newRow("target is a folder")
        << Fault::FolderAppears << "a.daxo" << false << 100 << 0LL << cannot + "Is a directory.";
    QTest::newRow("locked by a writer") << Fault::LockedByWriter << "a.daxo" << true << 100 << 0LL
                                        << cannot + "The file is locked by another program.";
    QTest::newRow("locked by a reader") << Fault::LockedByReader << "a.daxo" << true << 100 << 0LL
                                        << cannot + "The file is locked by another program.";
    QTest::newRow("disk full at the first byte")
        << Fault::DiskFull << "a.daxo" << true << 100 << 0LL << QString("Stream write error.");
    // Half of the 200000 bytes fit under the limit, so the write fails after data has gone out.
    // This tests that a save broken off in the middle leaves the old file whole.
    QTest::newRow("disk full half way") << Fault::DiskFull << "a.daxo" << true << 200000 << 100000LL
                                        << QString("Stream write error.");
    QTest::newRow("disk full half way, new name")
        << Fault::DiskFull << "new.daxo" << false << 200000 << 100000LL
        << QString("Stream write error.");
}

void TestSave::errors()
{
    QFETCH(Fault, fault);
    QFETCH(QString, name);
    QFETCH(bool, old);
    QFETCH(int, size);
    QFETCH(qlonglong, sizeLimit);
    QFETCH(QString, message);

    ShownForm form;
    const QString target = Path(name);
    const QByteArray oldBytes = "old bytes\r\n";
    if (old)
        WriteBytes(target, oldBytes);
    // Lines of 50 bytes.
    QByteArray text;
    // Each line is 48 equal letters and CR LF, the letter being the line's number modulo 26. A
    // size of 100 gives a line of "a" and a line of "b"; 200000 gives 4000 lines, with the letters
    // starting over after "z".
    while (text.size() < size)
        text += QByteArray(48, char('a' + text.size() / 50 % 26)) + "\r\n";
    // Changes nothing for the sizes in the table, which are multiples of 50; another size would be
    // cut inside a line.
    text.truncate(size);
    form->Memo1->Lines->Text = text.toStdString();
    // The failed save must leave this flag set, so it has to be set before.
    form->Memo1->Modified = true;
    const QStringList before = Listing(dir_->path());

    // Empty until the switch fills the one its fault needs. They are declared out here so that the
    // fault lasts beyond the switch, through the command.
    std::optional<DacCapabilitiesDropped> noOverride;
    std::optional<LockHolder> lock;
    std::optional<FileSizeLimit> limit;
    ModalScript::Step answer = AcceptFileDialog(target);
    switch (fault) {
    case Fault::ReadOnly:
        QVERIFY(
            QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // A process with the capability to override file permissions, as root has, could write to
        // the file in spite of its mode, so that has to go before the check below.
        noOverride.emplace();
        // Append keeps the old bytes if the open succeeds after all; WriteOnly alone would empty
        // the file.
        QVERIFY2(!QFile(target).open(QIODevice::WriteOnly | QIODevice::Append),
                 "the fixture is writable");
        break;
    case Fault::MissingFolder:
        break;
    // A QVERIFY that fails inside the lambda returns from the lambda alone: the failure is
    // recorded, but the test goes on to the command's outcome.
    case Fault::FolderAppears:
        // Made once the dialog has closed: typed there, the dialog would go into it.
        answer = AcceptFileDialog(target, nullptr, [target] { QVERIFY(QDir().mkdir(target)); });
        break;
    case Fault::LockedByWriter:
    case Fault::LockedByReader:
        lock.emplace(target, fault == Fault::LockedByWriter);
        // Without the wait the save could come before the lock, find the file free and succeed.
        QVERIFY(lock->WaitUntilHeld());
        break;
    case Fault::DiskFull:
        limit.emplace(static_cast<rlim_t>(sizeLimit));
        QVERIFY(limit->Active());
        break;
    }

    const CommandOutcome outcome = RunCommand(form->Button2, answer);
    // Lifted before the checks, so that these read the folder and the files under the usual rights
    // and limits.
    limit.reset();
    noOverride.reset();
    lock.reset();

    QVERIFY(outcome.dialogShown);
    QVERIFY(outcome.boxShown);
    COMPARE_ERROR_BOX(outcome.box, message, target);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    QCOMPARE(LabelText(), CompletedText);
    QCOMPARE(EditorText(), text);
    QVERIFY(EditorOf(form->Memo1)->IsModified());

    // The folder was made during the command, so the listing from before cannot match. It must
    // still be a folder, with nothing written into it.
    if (fault == Fault::FolderAppears) {
        QCOMPARE(Listing(dir_->path()), QStringList{"a.daxo"});
        QVERIFY(QFileInfo(target).isDir());
        QCOMPARE(Listing(target), QStringList());
    } else {
        QCOMPARE(Listing(dir_->path()), before);
    }
    // Even after half of the new text was written the old bytes must be whole, and a new name must
    // leave no partial file.
    if (old)
        QCOMPARE(FileBytes(target), oldBytes);
    else if (fault != Fault::FolderAppears)
        QVERIFY(!QFileInfo::exists(target));
}

// What a save keeps of the file (its rights, a link) is test_fileio's; here, that the
// dialogs hand the save the link's own name, not the file it leads to.
void TestSave::symbolicLinkKept()
{
    ShownForm form;
    const QString real = Path("real.daxo");
    const QString link = Path("link.daxo");
    WriteBytes(real, "old");
    // The link holds a relative name, which counts from the link's own folder.
    // QFile::symLinkTarget below gives the absolute path, hence the comparison with real.
    QVERIFY(QFile::link("real.daxo", link));
    QVERIFY(!Open(link).boxShown);
    QTest::keyClicks(EditorOf(form->Memo1), "new ");

    const CommandOutcome outcome = Save(link);
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    // A save that put a new file in the link's place would make it a regular file and leave "old"
    // in real.daxo; this check and the bytes below rule out both.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFile::symLinkTarget(link), real);
    QCOMPARE(FileBytes(real), QByteArray("new old"));
    QCOMPARE(Listing(dir_->path()), (QStringList{"link.daxo", "real.daxo"}));
}

OVRESTAL_TEST_MAIN(TestSave)
#include "test_save.moc"
