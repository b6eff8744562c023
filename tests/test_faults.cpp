// Faults around the two commands, driven through the real window, dialogs and error
// box: odd names and odd files, permissions, links, the longest path, and the
// program killed half way through a save or racing a second copy of itself.
//
// A second copy is this test binary run again with SecondCopyFlag first: it builds
// the real window, drives it and reports one line per command on its output.
#include "memoeditor.h"
#include "privileges.h"
#include "qtext.h"
#include "readhook.h"
#include "startfile.h"
#include "testsupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One dash, as Qt's options have: the program refuses long options it does not know.
constexpr std::string_view SecondCopyFlag = "-as-second-copy";

using Clock = std::chrono::steady_clock;

QLineEdit* NameBox(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>("fileNameEdit");
}

// Confirms the name the dialog proposes with Return, typing nothing; `proposed` gets
// what the name box showed.
ModalScript::Step TakeProposal(QString& proposed)
{
    return [&proposed](QWidget* modal) {
        if (!QTest::qWaitForWindowActive(modal))
            qWarning("the file dialog did not become active");
        QLineEdit* edit = NameBox(modal);
        proposed = edit->text();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        if (modal->isVisible())
            qobject_cast<QDialog*>(modal)->reject();
    };
}

// Types the name into the name box once it has the keyboard focus, as a user does (Qt
// replaces a name set while the box has no focus with the file its list selects), and
// confirms it.
ModalScript::Step TypeName(const QString& path)
{
    return [path](QWidget* modal) {
        if (!QTest::qWaitForWindowActive(modal))
            qWarning("the file dialog did not become active");
        QLineEdit* edit = NameBox(modal);
        edit->setFocus();
        if (!QTest::qWaitFor([edit] { return edit->hasFocus(); }))
            qWarning("the name box did not get the focus");
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
        if (modal->isVisible())
            qobject_cast<QDialog*>(modal)->reject();
    };
}

// Goes into the file's folder (its name typed, then Return) and double-clicks the file
// in the list, as a user does whose file name cannot be typed.
ModalScript::Step PickInList(const QString& path)
{
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!QTest::qWaitForWindowActive(modal))
            qWarning("the file dialog did not become active");
        QLineEdit* edit = NameBox(modal);
        edit->setFocus();
        edit->setText(QFileInfo(path).absolutePath());
        QTest::keyClick(edit, Qt::Key_Return);
        auto* list = dialog->findChild<QListView*>("listView");
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        QModelIndex index;
        QElapsedTimer timer;
        timer.start();
        while (!(index = model->index(path)).isValid() || !list->visualRect(index).isValid()) {
            if (timer.elapsed() > 5000) {
                qWarning("%s is not in the list", qPrintable(path));
                dialog->reject();
                return;
            }
            QTest::qWait(10);
        }
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        if (dialog->isVisible())
            dialog->reject();
    };
}

CommandOutcome Open(const QString& name)
{
    return RunCommand(Form1->Button1, AcceptFileDialog(name));
}

CommandOutcome Save(const QString& name)
{
    return RunCommand(Form1->Button2, AcceptFileDialog(name));
}

// Whole lines of about `size` bytes, each naming the text and its number, so that no
// stretch of one text is found in another. Long lines keep the editor quick.
QByteArray LinesOf(char tag, qsizetype size)
{
    QByteArray text;
    text.reserve(size + 1024);
    for (int line = 0; text.size() < size; ++line)
        text += tag + QByteArray::number(line).rightJustified(8, '0') + ' ' +
                QByteArray(1000, char('a' + line % 26)) + "\r\n";
    return text;
}

QByteArray Digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// Restores a folder's permissions (which a test took away) however the test ends, so
// that it can be cleaned up.
class FolderMode
{
public:
    FolderMode(const QString& folder, mode_t mode) : folder_(QFile::encodeName(folder))
    {
        active_ = ::chmod(folder_.constData(), mode) == 0;
    }
    ~FolderMode()
    {
        if (active_)
            ::chmod(folder_.constData(), 0700);
    }
    FolderMode(const FolderMode&) = delete;
    FolderMode& operator=(const FolderMode&) = delete;

    bool Active() const { return active_; }

private:
    QByteArray folder_;
    bool active_ = false;
};

// ---- The second copy --------------------------------------------------------------

void Report(const QByteArray& line)
{
    const QByteArray out = line + '\n';
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    std::fflush(stdout);
}

QByteArray Reported(const CommandOutcome& outcome, const QByteArray& done)
{
    if (!outcome.dialogShown)
        return "no dialog";
    return outcome.boxShown ? "box " + outcome.box.text.toUtf8() : done;
}

// Opens `source` with the open command, then saves its text onto `target` with the
// change-data command. "go" marks the moment the save dialog has been answered.
int OpenThenSave(const QString& source, const QString& target)
{
    ShownForm form;
    const CommandOutcome opened = Open(source);
    if (!opened.dialogShown || opened.boxShown) {
        Report("open failed: " + Reported(opened, {}));
        return 1;
    }
    const CommandOutcome saved =
        RunCommand(form->Button2, AcceptFileDialog(target, nullptr, [] { Report("go"); }));
    Report(Reported(saved, "saved"));
    return 0;
}

// Opens `target` with the open command until `milliseconds` have passed, reporting
// after each what the editor holds (size and digest) or what the box said. The editor
// is emptied first, so that an open that silently did nothing shows.
int OpenRepeatedly(const QString& target, int milliseconds)
{
    ShownForm form;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
        form->Memo1->Lines->Text = "";
        const CommandOutcome outcome = Open(target);
        const QByteArray text = EditorText();
        Report(Reported(outcome, "text " + QByteArray::number(text.size()) + ' ' + Digest(text)));
    }
    return 0;
}

// Saves onto `target` with the change-data command until `milliseconds` have passed,
// the editor holding the texts of `sources` in turn; reports which one each save
// wrote, or what the box said.
int SaveRepeatedly(const QString& target, const QStringList& sources, int milliseconds)
{
    ShownForm form;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (qsizetype i = 0; Clock::now() < end; ++i) {
        const qsizetype which = i % sources.size();
        form->Memo1->Lines->LoadFromFile(ToSystem(sources[which]));
        Report(Reported(Save(target), "saved " + QFileInfo(sources[which]).fileName().toUtf8()));
    }
    return 0;
}

int RunAsSecondCopy(const QStringList& arguments)
{
    const QString command = arguments.value(0);
    if (command == "open-then-save" && arguments.size() == 3)
        return OpenThenSave(arguments[1], arguments[2]);
    if (command == "open-repeatedly" && arguments.size() == 3)
        return OpenRepeatedly(arguments[1], arguments[2].toInt());
    if (command == "save-repeatedly" && arguments.size() >= 4)
        return SaveRepeatedly(arguments[1], arguments.mid(3), arguments[2].toInt());
    std::fprintf(stderr, "unknown second-copy command\n");
    return 2;
}

// ---- Second copies seen from the test ---------------------------------------------

// A second copy of the program, killed if it still runs when this object goes. What it
// writes to its error output is kept, to be shown when it fails.
class SecondCopy
{
public:
    explicit SecondCopy(const QStringList& arguments)
    {
        // A file dialog, as it closes, writes Qt's settings file under a lock file. A copy
        // killed between making that lock file and writing its owner into it leaves an
        // empty one, and every dialog that closes after it, in any copy sharing the
        // settings, waits 30 s for it to grow stale. So each copy has settings of its own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", settings_.path());
        process_.setProcessEnvironment(environment);
        process_.start(QCoreApplication::applicationFilePath(),
                       QStringList{QString::fromLatin1(SecondCopyFlag)} + arguments);
    }
    ~SecondCopy() { Kill(); }
    SecondCopy(const SecondCopy&) = delete;
    SecondCopy& operator=(const SecondCopy&) = delete;

    // The next line it reports, or a null array when none comes in time.
    QByteArray NextLine(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (!process_.canReadLine()) {
            const int left = milliseconds - static_cast<int>(timer.elapsed());
            if (left <= 0 || !process_.waitForReadyRead(left))
                return {};
        }
        return process_.readLine().chopped(1);
    }

    // Waits for its end and adds the lines it reported meanwhile; false when it does
    // not end in time or ends other than with status 0.
    bool Finish(int milliseconds, QList<QByteArray>& lines)
    {
        const bool ended = process_.waitForFinished(milliseconds);
        while (process_.canReadLine())
            lines += process_.readLine().chopped(1);
        return ended && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

    QByteArray Errors() { return process_.readAllStandardError(); }

    // Whether it still runs, or how it ended.
    QByteArray State() const
    {
        if (process_.state() != QProcess::NotRunning)
            return "still running";
        return process_.exitStatus() == QProcess::CrashExit
                   ? "ended by a signal"
                   : "ended with status " + QByteArray::number(process_.exitCode());
    }

    // SIGKILL, to this process only.
    void Kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(10000);
    }

private:
    QTemporaryDir settings_;
    QProcess process_;
};

} // namespace

class TestFaults : public FolderTest
{
    Q_OBJECT

private slots:
    void typedFolder_data();
    void typedFolder();
    void proposedFolderRemoved_data();
    void proposedFolderRemoved();
    void listedFilesNotRead();
    void vanishedFile();
    void changedWhileRead_data();
    void changedWhileRead();
    void notForTheEditor_data();
    void notForTheEditor();
    void awkwardNames_data();
    void awkwardNames();
    void undecodableNames_data();
    void undecodableNames();
    void namesAsTheKernelReadsThem_data();
    void namesAsTheKernelReadsThem();
    void proposalMustExist();
    void longestPath();
    void unwritableFolder_data();
    void unwritableFolder();
    void linkToMissingFile_data();
    void linkToMissingFile();
    void killedWhileSaving();
    void openingWhileAnotherCopySaves();
    void twoCopiesSaving();
};

void TestFaults::typedFolder_data()
{
    QTest::addColumn<bool>("saving");

    QTest::newRow("open command") << false;
    QTest::newRow("change-data command") << true;
}

void TestFaults::typedFolder()
{
    QFETCH(bool, saving);

    ShownForm form;
    const QString opened = Path("a.daxo");
    WriteBytes(opened, "kept\r\n");
    QVERIFY(!Open(opened).boxShown);
    form->Memo1->Modified = true;
    // Named like a DAXO file, so that the filter cannot be what keeps it out.
    const QString folder = Path("folder.daxo");
    QVERIFY(QDir().mkdir(folder));
    const QStringList before = Listing(dir_->path());

    bool stayedOpen = false;
    QString wentInto;
    const CommandOutcome outcome =
        RunCommand(saving ? form->Button2 : form->Button1, [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!QTest::qWaitForWindowActive(modal))
                qWarning("the file dialog did not become active");
            QLineEdit* edit = NameBox(modal);
            edit->setFocus();
            edit->setText(folder);
            QTest::keyClick(edit, Qt::Key_Return);
            stayedOpen = dialog->isVisible();
            wentInto = dialog->directory().absolutePath();
            dialog->reject();
        });
    QVERIFY(outcome.dialogShown);
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    QVERIFY(stayedOpen);
    QCOMPARE(wentInto, folder);

    QCOMPARE(EditorText(), QByteArray("kept\r\n"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());
    QCOMPARE(LastOpened(), opened);
    QCOMPARE(LabelText(), saving ? CompletedText : PromptText());
    QCOMPARE(Listing(dir_->path()), before);
    QCOMPARE(Listing(folder), QStringList());
    QCOMPARE(FileBytes(opened), QByteArray("kept\r\n"));
}

void TestFaults::proposedFolderRemoved_data()
{
    QTest::addColumn<bool>("saving");

    QTest::newRow("open command") << false;
    QTest::newRow("change-data command") << true;
}

void TestFaults::proposedFolderRemoved()
{
    // The folder of the last opened file has gone; the working folder holds a file of
    // the same name. Return on the proposal means the file that has gone, never that one.
    QFETCH(bool, saving);
    const QString opened = Path("sub/deeper/order.daxo");
    QVERIFY(QDir().mkpath(Path("sub/deeper")) && QDir().mkpath(Path("work")));
    WriteBytes(opened, "old\r\n");
    WriteBytes(Path("work/order.daxo"), "unrelated");
    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Path("work")));
    const auto back = qScopeGuard([&] { QDir::setCurrent(workingFolder); });

    ShownForm form;
    QVERIFY(!Open(opened).boxShown);
    QVERIFY(QDir(Path("sub")).removeRecursively());
    form->Memo1->Lines->Text = "typed";
    QString proposed;
    const CommandOutcome outcome =
        RunCommand(saving ? form->Button2 : form->Button1, TakeProposal(proposed));
    QVERIFY(outcome.dialogShown);
    QCOMPARE(proposed, QString("sub/deeper/order.daxo"));
    if (saving) {
        QVERIFY(outcome.boxShown);
        QCOMPARE(outcome.box.text,
                 QString("Cannot create file \"%1\". No such file or directory.").arg(opened));
    } else {
        QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    }
    QCOMPARE(EditorText(), QByteArray("typed"));
    QCOMPARE(LastOpened(), opened);
    QCOMPARE(Listing(Path("work")), QStringList{"order.daxo"});
    QCOMPARE(FileBytes(Path("work/order.daxo")), QByteArray("unrelated"));
    QVERIFY(!QFileInfo::exists(Path("sub")));
}

void TestFaults::listedFilesNotRead()
{
    // The dialog lists a folder, its types and icons shown: it may look at the names,
    // never into the files (a FIFO or /proc/kmsg would block it for good).
    const QString folder = Path("listed");
    QVERIFY(QDir().mkpath(folder + "/inner"));
    WriteBytes(folder + "/notes", "#!/bin/sh\nplain text without a name's hint\n");
    WriteBytes(folder + "/file.daxo", "text\r\n");
    WriteBytes(folder + "/inner/.directory", "[Desktop Entry]\nIcon=folder-red\n");
    const Descriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    QVERIFY(watch.Get() >= 0);
    for (const QString& watched : {folder, folder + "/inner"})
        QVERIFY(::inotify_add_watch(watch.Get(), QFile::encodeName(watched).constData(),
                                    IN_OPEN | IN_ACCESS) >= 0);

    ShownForm form;
    bool listed = false;
    QStringList opened;
    const CommandOutcome outcome = RunCommand(form->Button1, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        dialog->setDirectory(folder);
        auto* model = dialog->findChild<QFileSystemModel*>();
        QElapsedTimer timer;
        timer.start();
        const QStringList names{"notes", "file.daxo", "inner"};
        while (!listed && timer.elapsed() < 20000) {
            listed = std::all_of(names.begin(), names.end(), [&](const QString& name) {
                const QModelIndex index = model->index(folder + '/' + name);
                return index.isValid() && !model->type(index).isEmpty() &&
                       !model->fileIcon(index).isNull();
            });
            QTest::qWait(10);
        }
        // Read before the dialog closes: once it has, the folder is the last one
        // visited, where other programs' dialogs start.
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch.Get(), events, sizeof events)) > 0;)
            for (char* at = events; at < events + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0)
                    opened += QFile::decodeName(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        dialog->reject();
    });
    QVERIFY(outcome.dialogShown);
    QVERIFY(listed);
    QVERIFY2(opened.isEmpty(), qPrintable(opened.join(", ")));
}

void TestFaults::vanishedFile()
{
    ShownForm form;
    form->Memo1->Lines->Text = "kept";
    form->Memo1->Modified = true;

    // A name whose file has gone, the link to it still there: the command says nothing.
    const QString link = Path("link.daxo");
    QVERIFY(QFile::link(Path("gone.daxo"), link));
    const CommandOutcome outcome = Open(link);
    QVERIFY(outcome.dialogShown);
    QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
    QCOMPARE(LastOpened(), link);
    QCOMPARE(EditorText(), QByteArray("kept"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());
    QCOMPARE(Listing(dir_->path()), QStringList{"link.daxo"});

    // Gone after the command looked, before it read: the read says why, in the box.
    const QString removed = Path("removed.daxo");
    WriteBytes(removed, "short-lived");
    QVERIFY(QFile::remove(removed));
    MessageBoxSeen seen;
    ModalScript script;
    script.Then(PressOk(&seen));
    Application->Dispatch([&] { form->Memo1->Lines->LoadFromFile(ToSystem(removed)); });
    QVERIFY(script.Done());
    COMPARE_ERROR_BOX(seen, "Cannot open file \"%1\". No such file or directory.", removed);
    QCOMPARE(EditorText(), QByteArray("kept"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());
    QCOMPARE(LabelText(), PromptText());
}

void TestFaults::changedWhileRead_data()
{
    // Another program writes the file in place while the open reads it, right after the
    // read's first piece (a MiB) is in. The editor gets one whole state of the file, read
    // again from its start, never the old first piece with the new rest; a file that
    // changes at every read is refused. The old text is "A" lines, the new "B" lines.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("everyRead");
    QTest::addColumn<QString>("message"); // the error box; empty: the new text shown
    QTest::newRow("cut short") << "cut" << false << "";
    QTest::newRow("written anew, longer") << "longer" << false << "";
    QTest::newRow("written anew, the same size") << "same size" << false << "";
    QTest::newRow("appended to") << "append" << false << "";
    QTest::newRow("changed at every read")
        << "longer" << true << "Cannot open file \"%1\". The file changed while it was read.";
}

void TestFaults::changedWhileRead()
{
    QFETCH(QString, change);
    QFETCH(bool, everyRead);
    QFETCH(QString, message);
    const QString path = Path("a.daxo");
    const QByteArray old = LinesOf('A', 3 << 20);
    WriteBytes(path, old);
    QByteArray now = change == "cut"         ? LinesOf('B', 1 << 20)
                     : change == "longer"    ? LinesOf('B', 5 << 20)
                     : change == "same size" ? LinesOf('B', old.size()).left(old.size())
                                             : old + "tail\r\n";
    QCOMPARE(now.size() == old.size(), change == "same size");
    int changes = 0;
    // The first read of each try ends at the offset of its first piece.
    const AfterEachRead hook(path, [&](off_t offset) {
        if (offset > (1 << 20) || (changes > 0 && !everyRead))
            return;
        ++changes;
        if (change == "same size") // a tick of the clock, so that its time of change differs
            QThread::msleep(20);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | (change == "append" ? O_APPEND : O_TRUNC));
        QVERIFY(fd >= 0);
        // At every read, a size of its own.
        const QByteArray bytes =
            change == "append" ? QByteArray("tail\r\n") : now + QByteArray(changes - 1, 'B');
        QCOMPARE(::write(fd, bytes.constData(), bytes.size()), bytes.size());
        ::close(fd);
    });

    ShownForm form;
    form->Memo1->Lines->Text = "kept";
    const CommandOutcome outcome = Open(path);
    QVERIFY(outcome.dialogShown);
    QVERIFY(changes > 0);
    if (message.isEmpty()) {
        QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
        QCOMPARE(Digest(EditorText()), Digest(now));
        QCOMPARE(changes, 1);
    } else {
        QVERIFY(outcome.boxShown);
        COMPARE_ERROR_BOX(outcome.box, message, path);
        QCOMPARE(EditorText(), QByteArray("kept"));
        QCOMPARE(changes, 3);
    }
}

void TestFaults::notForTheEditor_data()
{
    QTest::addColumn<QString>("name");    // empty: a sparse file in the test's folder
    QTest::addColumn<qlonglong>("size");  // of the sparse file
    QTest::addColumn<QString>("message"); // %1: the full path

    QTest::newRow("device typed into the dialog")
        << "/dev/zero" << 0LL << "Cannot open file \"%1\". Not a regular file.";
    QTest::newRow("sparse, twice the capacity")
        << QString() << qlonglong(2 * MemoCapacity) << "Text exceeds memo capacity.";
    QTest::newRow("sparse, a terabyte")
        << QString() << (1LL << 40) << "Text exceeds memo capacity.";
}

void TestFaults::notForTheEditor()
{
    QFETCH(QString, name);
    QFETCH(qlonglong, size);
    QFETCH(QString, message);

    ShownForm form;
    form->Memo1->Lines->Text = "kept";
    form->Memo1->Modified = true;
    QString path = name;
    if (path.isEmpty()) {
        path = Path("huge.daxo");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (!file.resize(size))
            QSKIP("this file system takes no file that large");
    }

    QElapsedTimer sinceConfirmed;
    const CommandOutcome outcome =
        RunCommand(form->Button1, AcceptFileDialog(path, nullptr, [&] { sinceConfirmed.start(); }));
    const qint64 elapsed = sinceConfirmed.elapsed();
    QVERIFY(outcome.dialogShown);
    QVERIFY(outcome.boxShown);
    COMPARE_ERROR_BOX(outcome.box, message, path);
    QVERIFY2(elapsed < 1000, qPrintable(QString("took %1 ms").arg(elapsed)));

    QCOMPARE(EditorText(), QByteArray("kept"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());
    QCOMPARE(LastOpened(), path);
    QCOMPARE(LabelText(), PromptText());
    if (name.isEmpty()) { // nothing was written into it either
        QCOMPARE(qlonglong(Status(path).st_size), size);
        QCOMPARE(Status(path).st_blocks, blkcnt_t(0));
        QCOMPARE(Listing(dir_->path()), QStringList{"huge.daxo"});
    }
}

void TestFaults::awkwardNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("picked"); // in the list: a name with quotes cannot be typed

    QTest::newRow("spaces inside and at both ends") << "  two  spaces .daxo  " << false;
    QTest::newRow("apostrophes") << "it's Bob's.daxo" << false;
    QTest::newRow("line break") << "two\nlines.daxo" << false;
    QTest::newRow("tab and backslash") << "tab\tand\\back.daxo" << false;
    QTest::newRow("wildcards") << "star*[?].daxo" << false;
    QTest::newRow("tilde first") << "~tilde.daxo" << false;
    QTest::newRow("Cyrillic, Yo and guillemets") << "Ёлка «новая».daxo" << false;
    QTest::newRow("double quotes inside") << "say \"hi\".daxo" << true;
    QTest::newRow("double quotes around") << "\"quoted\".daxo" << true;
}

void TestFaults::awkwardNames()
{
    QFETCH(QString, name);
    QFETCH(bool, picked);

    ShownForm form;
    const QString path = Path(name);
    WriteBytes(path, "first line\nsecond line");
    const QStringList before = Listing(dir_->path());

    const CommandOutcome opened =
        RunCommand(form->Button1, picked ? PickInList(path) : AcceptFileDialog(path));
    QVERIFY(opened.dialogShown);
    QVERIFY2(!opened.boxShown, qPrintable(opened.box.text));
    QCOMPARE(EditorText(), QByteArray("first line\r\nsecond line"));
    QCOMPARE(LastOpened(), path);
    QCOMPARE(QByteArray::fromStdString(form->OpenDialog1->FileName), QFile::encodeName(path));

    // The change-data command proposes the name; Return takes it as it stands.
    QTest::keyClicks(EditorOf(form->Memo1), "new ");
    QString proposed;
    const CommandOutcome saved = RunCommand(form->Button2, TakeProposal(proposed));
    QVERIFY(saved.dialogShown);
    QVERIFY2(!saved.boxShown, qPrintable(saved.box.text));
    QCOMPARE(proposed, name);
    QCOMPARE(Listing(dir_->path()), before);
    QCOMPARE(FileBytes(path), QByteArray("new first line\r\nsecond line"));
    QVERIFY(!EditorOf(form->Memo1)->IsModified());
}

void TestFaults::namesAsTheKernelReadsThem_data()
{
    // A name given on the command line, typed into a dialog or dropped on the window is
    // read as the kernel reads it, never cleaned up as text first, and the save proposes
    // it byte for byte. After a link to a folder, ".." leads where the link leads:
    // L/../f.daxo is real/f.daxo, as cat finds it, not the f.daxo beside L. A final '/' or
    // "/." after a file names no file: nothing is written under it, least of all f.daxo.
    // The program runs in the names' folder, as from a shell there. %1: the full name.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("opened"); // the open's error box; "REAL": real/f.daxo read
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("saved"); // the save's error box; "REAL": real/f.daxo written
    const QString notAFolder = "Cannot create file \"%1\". Not a directory.";
    const QString tooLong = "Cannot create file \"%1\". File name too long.";
    const QString loop = "Cannot create file \"%1\". Too many levels of symbolic links.";
    const QString longName = QString(252, 'n') + ".daxo";
    for (const char* how : {"command line", "open", "drop"}) {
        const auto row = [how](const char* what) -> QTestData& {
            return QTest::addRow("%s, %s", what, how);
        };
        row("'..' after a link") << how << "L/../f.daxo"
                                 << "REAL"
                                 << "f.daxo"
                                 << "REAL";
        row("final slash") << how << "f.daxo/"
                           << "Cannot open file \"%1\". Not a directory."
                           << "f.daxo/" << notAFolder;
        row("final '/.'") << how << "f.daxo/."
                          << ""
                          << "f.daxo/." << notAFolder;
        row("link to itself") << how << "self.daxo"
                              << ""
                              << "self.daxo" << loop;
        // Typed into the open dialog, Qt's dialog goes into a folder and takes no name
        // longer than the file system's longest.
        if (how == std::string_view("open"))
            continue;
        row("'..' last, a folder") << how << "L/.."
                                   << ""
                                   << "L/.."
                                   << "";
        row("256-byte step") << how << longName << "" << longName << tooLong;
    }
    QTest::newRow("picked in the open dialog's list") << "picked"
                                                      << "real/f.daxo"
                                                      << "REAL"
                                                      << "f.daxo"
                                                      << "REAL";
    QTest::newRow("'..' after a link, typed to save") << "save"
                                                      << "L/../f.daxo"
                                                      << ""
                                                      << ""
                                                      << "REAL";
    QTest::newRow("final slash, typed to save") << "save"
                                                << "f.daxo/"
                                                << ""
                                                << "" << notAFolder;
    QTest::newRow("final '/.', typed to save") << "save"
                                               << "f.daxo/."
                                               << ""
                                               << "" << notAFolder;
}

void TestFaults::namesAsTheKernelReadsThem()
{
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(QString, opened);
    QFETCH(QString, proposed);
    QFETCH(QString, saved);
    QVERIFY(QDir(dir_->path()).mkpath("real/sub"));
    QVERIFY(QFile::link("real/sub", Path("L")));
    QVERIFY(QFile::link("self.daxo", Path("self.daxo")));
    WriteBytes(Path("real/f.daxo"), "REAL\n");
    WriteBytes(Path("f.daxo"), "CWD\n");
    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(workingFolder); });
    const QString path = Path(name);
    const QStringList before = Listing(dir_->path()) + Listing(Path("real"));

    ShownForm form;
    form->Memo1->Lines->Text = "editor text";
    CommandOutcome outcome;
    if (how == "command line" || how == "drop") {
        MessageBoxSeen box;
        ModalScript script;
        if (!opened.isEmpty() && opened != "REAL")
            script.Then(PressOk(&box));
        if (how == "drop") {
            const auto drag = FileDrag({path});
            QVERIFY(DropOn(EditorOf(form->Memo1)->viewport(), *drag));
        } else {
            const SystemString started = StartFileName({"Ovrestal", name.toStdString()});
            Application->Dispatch([&] { OpenStartFile(*Form1, started); });
        }
        QTRY_VERIFY(script.Done());
        outcome.boxShown = !box.text.isEmpty();
        outcome.box = box;
    } else {
        outcome = RunCommand(how == "save" ? form->Button2 : form->Button1,
                             how == "picked" ? PickInList(path) : TypeName(path));
        QVERIFY(outcome.dialogShown);
    }
    if (how != "save") {
        QCOMPARE(FromSystem(form->OpenDialog1->FileName), path);
        if (opened == "REAL") {
            QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
            QCOMPARE(EditorText(), QByteArray("REAL\r\n"));
        } else {
            QCOMPARE(outcome.boxShown, !opened.isEmpty());
            if (!opened.isEmpty())
                COMPARE_ERROR_BOX(outcome.box, opened, path);
            QCOMPARE(EditorText(), QByteArray("editor text"));
        }
        // The save proposes the name as it was given, and writes where it leads.
        QString shown;
        outcome = RunCommand(form->Button2, TakeProposal(shown));
        QVERIFY(outcome.dialogShown);
        QCOMPARE(shown, proposed);
    }
    const QByteArray real = FileBytes(Path("real/f.daxo"));
    if (saved == "REAL") {
        QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
        QCOMPARE(real, how == "save" ? QByteArray("editor text") : QByteArray("REAL\r\n"));
    } else {
        QCOMPARE(outcome.boxShown, !saved.isEmpty());
        if (!saved.isEmpty())
            COMPARE_ERROR_BOX(outcome.box, saved, path);
        QCOMPARE(real, QByteArray("REAL\n"));
    }
    QCOMPARE(FileBytes(Path("f.daxo")), QByteArray("CWD\n"));
    QCOMPARE(Listing(dir_->path()) + Listing(Path("real")), before);
}

void TestFaults::proposalMustExist()
{
    // A dialog that takes only names of files that exist holds to it for its proposal too,
    // confirmed unchanged: Qt's dialog says that no such file is there, and stays.
    ShownForm form;
    form->OpenDialog1->Options.insert(TOpenOption::ofFileMustExist);
    form->OpenDialog1->FileName = ToSystem(Path("missing.daxo"));
    QPointer<QFileDialog> dialog;
    QString shown;
    MessageBoxSeen box;
    ModalScript script;
    script
        .Then([&](QWidget* modal) {
            dialog = qobject_cast<QFileDialog*>(modal);
            shown = NameBox(modal)->text();
            // Confirmed once this step is over: the dialog's answer is a window of its own.
            QTimer::singleShot(0, modal, [modal] { qobject_cast<QDialog*>(modal)->accept(); });
        })
        .Then([&](QWidget* modal) {
            PressOk (&box)(modal);
            QTimer::singleShot(0, dialog, [&] { dialog->reject(); });
        });
    Click(form->Button1);
    QTRY_VERIFY(script.Done());
    QTRY_VERIFY(!dialog);
    QCOMPARE(shown, QString("missing.daxo"));
    QVERIFY2(box.text.contains("missing.daxo"), qPrintable(box.text));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(EditorText(), QByteArray());
}

void TestFaults::undecodableNames_data()
{
    // A Windows-1251 name, as old archives hold them: not UTF-8, so Qt cannot carry its
    // bytes (its dialogs do not list it). Beside it another such name of the same length,
    // which no save may touch. Typed as other programs show it (U+FFFD for each byte
    // that is not UTF-8), the name is refused: no file has that name.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message"); // %1: the name as Qt shows it; empty: saved
    QTest::newRow("from the command line, saved under the proposal") << "command line" << QString();
    QTest::newRow("typed into the open dialog as shown")
        << "open"
        << "Cannot open file \"%1\". Invalid or incomplete multibyte or wide character.";
    QTest::newRow("typed into the save dialog as shown")
        << "save"
        << "Cannot create file \"%1\". Invalid or incomplete multibyte or wide character.";
}

void TestFaults::undecodableNames()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    const QByteArray folder = QFile::encodeName(dir_->path());
    const QByteArray name = folder + "/\xcf\xf0\xe8.daxo"; // "При.daxo"
    const QByteArray other = folder + "/\xc0\xc1\xc2.daxo";
    const auto writeRaw = [](const QByteArray& path, const QByteArray& bytes) {
        QFile file;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        return fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFile::AutoCloseHandle) &&
               file.write(bytes) == bytes.size() && file.flush();
    };
    const auto readRaw = [](const QByteArray& path) {
        QFile file;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        return fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)
                   ? file.readAll()
                   : QByteArray();
    };
    const auto removeRaw = qScopeGuard([&] { // QTemporaryDir cannot name them to remove them
        ::unlink(name.constData());
        ::unlink(other.constData());
    });
    QVERIFY(writeRaw(name, "old text"));
    QVERIFY(writeRaw(other, "other text"));
    const QString shown = QFile::decodeName(name); // with U+FFFD for each byte
    QVERIFY(shown.contains(QChar::ReplacementCharacter));
    const QStringList before = Listing(dir_->path());

    ShownForm form;
    form->Memo1->Lines->Text = "editor text";
    CommandOutcome outcome;
    if (how == "command line") {
        OpenStartFile(*Form1, name.toStdString());
        QCOMPARE(EditorText(), QByteArray("old text"));
        QTest::keyClicks(EditorOf(form->Memo1), "new ");
        QString proposed;
        outcome = RunCommand(form->Button2, TakeProposal(proposed));
        QCOMPARE(proposed, QFileInfo(shown).fileName());
    } else {
        outcome =
            RunCommand(how == "open" ? form->Button1 : form->Button2, AcceptFileDialog(shown));
    }
    QVERIFY(outcome.dialogShown);
    QCOMPARE(Listing(dir_->path()), before);
    QCOMPARE(readRaw(other), QByteArray("other text"));
    if (message.isEmpty()) {
        QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
        QCOMPARE(readRaw(name), QByteArray("new old text"));
        QCOMPARE(QByteArray::fromStdString(form->OpenDialog1->FileName), name);
        return;
    }
    QVERIFY(outcome.boxShown);
    COMPARE_ERROR_BOX(outcome.box, message, shown);
    QCOMPARE(readRaw(name), QByteArray("old text"));
    QCOMPARE(EditorText(), QByteArray("editor text"));
}

void TestFaults::longestPath()
{
    // PATH_MAX counts the closing zero: 4095 bytes is the longest name open() takes.
    // Folders with names of NAME_MAX bytes lead there.
    QString folder = dir_->path();
    while (folder.size() + 1 + NAME_MAX + 1 + 100 <= PATH_MAX - 1)
        folder += '/' + QString(NAME_MAX, QLatin1Char(char('d' + folder.size() % 3)));
    qsizetype nameLength = PATH_MAX - 1 - folder.size() - 1;
    if (nameLength > 200) {
        folder += '/' + QString(nameLength - 101, 'e');
        nameLength = 100;
    }
    QVERIFY(QDir().mkpath(folder));
    const QString longest = folder + '/' + QString(nameLength - 5, 'f') + ".daxo";
    QCOMPARE(QFile::encodeName(longest).size(), qsizetype(PATH_MAX - 1));
    WriteBytes(longest, "at the limit\n");

    // One byte longer: the file is there, made beside its sibling, but no call takes
    // its full name.
    const QString tooLong = folder + '/' + QString(nameLength - 4, 'f') + ".daxo";
    QCOMPARE(QFile::encodeName(tooLong).size(), qsizetype(PATH_MAX));
    const Descriptor parent(::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY));
    QVERIFY(parent.Get() >= 0);
    const QByteArray tooLongName = QFile::encodeName(QFileInfo(tooLong).fileName());
    {
        const Descriptor file(
            ::openat(parent.Get(), tooLongName.constData(), O_CREAT | O_WRONLY, 0644));
        QVERIFY(file.Get() >= 0);
        QCOMPARE(::write(file.Get(), "over\n", 5), ssize_t(5));
    }
    struct Unlink
    {
        int dir;
        const QByteArray& name;
        ~Unlink() { ::unlinkat(dir, name.constData(), 0); } // the folder can go after it
    } unlink{parent.Get(), tooLongName};

    ShownForm form;
    const CommandOutcome opened = Open(longest);
    QVERIFY(opened.dialogShown);
    QVERIFY2(!opened.boxShown, qPrintable(opened.box.text));
    QCOMPARE(EditorText(), QByteArray("at the limit\r\n"));
    QCOMPARE(LastOpened(), longest);

    // Saved back under the same name.
    QTest::keyClicks(EditorOf(form->Memo1), "still ");
    QString proposed;
    const CommandOutcome saved = RunCommand(form->Button2, TakeProposal(proposed));
    QVERIFY2(!saved.boxShown, qPrintable(saved.box.text));
    QCOMPARE(FileBytes(longest), QByteArray("still at the limit\r\n"));
    QCOMPARE(Listing(folder).size(), 2);

    const CommandOutcome over = Open(tooLong);
    QVERIFY(over.dialogShown);
    QVERIFY2(!over.boxShown, qPrintable(over.box.text));
    QCOMPARE(LastOpened(), tooLong);
    QCOMPARE(EditorText(), QByteArray("still at the limit\r\n"));
    QCOMPARE(LabelText(), CompletedText);
}

namespace {

enum class InFolder
{
    NewFile,
    ExistingFile,
    ExistingFileDiskFull
};

} // namespace

void TestFaults::unwritableFolder_data()
{
    QTest::addColumn<InFolder>("what");
    QTest::addColumn<QString>("message"); // %1: the full path; empty: saved

    QTest::newRow("new file") << InFolder::NewFile
                              << "Cannot create file \"%1\". Permission denied.";
    QTest::newRow("existing file, written in place") << InFolder::ExistingFile << QString();
    QTest::newRow("existing file, disk full half way")
        << InFolder::ExistingFileDiskFull << "Stream write error.";
}

void TestFaults::unwritableFolder()
{
    QFETCH(InFolder, what);
    QFETCH(QString, message);

    ShownForm form;
    const QString folder = Path("locked");
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + "/a.daxo";
    const QByteArray old = LinesOf('o', 50000);
    if (what != InFolder::NewFile)
        WriteBytes(target, old);
    const struct stat oldStatus = Status(target);
    // Longer than the old text and than the size limit below.
    const QByteArray text = LinesOf('n', 200000);
    form->Memo1->Lines->Text = text.toStdString();
    form->Memo1->Modified = true;

    const FolderMode noWriting(folder, 0555);
    QVERIFY(noWriting.Active());
    std::optional<FileSizeLimit> limit;
    if (what == InFolder::ExistingFileDiskFull) {
        limit.emplace(100000);
        QVERIFY(limit->Active());
    }
    CommandOutcome outcome;
    {
        const DacCapabilitiesDropped noOverride;
        QVERIFY2(!QFile(folder + "/probe").open(QIODevice::WriteOnly), "the folder is writable");
        outcome = Save(target);
    }
    limit.reset();

    QVERIFY(outcome.dialogShown);
    QCOMPARE(LabelText(), CompletedText);
    QCOMPARE(Listing(folder), what == InFolder::NewFile ? QStringList() : QStringList{"a.daxo"});
    if (message.isEmpty()) {
        QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
        QCOMPARE(FileBytes(target), text);
        QCOMPARE(Status(target).st_ino, oldStatus.st_ino); // the same file, overwritten
        QCOMPARE(Status(target).st_mode, oldStatus.st_mode);
        QVERIFY(!EditorOf(form->Memo1)->IsModified());
        return;
    }
    QVERIFY(outcome.boxShown);
    QCOMPARE(outcome.box.text, message.contains("%1") ? message.arg(target) : message);
    QCOMPARE(EditorText(), text);
    QVERIFY(EditorOf(form->Memo1)->IsModified());
    if (what == InFolder::NewFile)
        return;
    QCOMPARE(Status(target).st_ino, oldStatus.st_ino);
    const QByteArray left = FileBytes(target);
    qInfo("left on disk: %lld bytes, %s", static_cast<long long>(left.size()),
          left == text.left(left.size()) ? "the start of the new text" : "neither text");
    QCOMPARE(Digest(left), Digest(old));
}

void TestFaults::linkToMissingFile_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("chain"); // what each link says, the first one first
    QTest::addColumn<QString>("created");   // empty: nothing may be created
    QTest::addColumn<QString>("message");   // %1: the link's full path; empty: saved

    QTest::newRow("same folder") << "link.daxo" << QStringList{"real.daxo"} << "real.daxo"
                                 << QString();
    QTest::newRow("into a subfolder")
        << "link.daxo" << QStringList{"sub/real.daxo"} << "sub/real.daxo" << QString();
    QTest::newRow("from a subfolder, up")
        << "sub/link.daxo" << QStringList{"../real.daxo"} << "real.daxo" << QString();
    QTest::newRow("through a second link")
        << "link.daxo" << QStringList{"sub/middle.daxo", "../real.daxo"} << "real.daxo"
        << QString();
    QTest::newRow("into a missing folder")
        << "link.daxo" << QStringList{"missing/real.daxo"} << QString()
        << "Cannot create file \"%1\". No such file or directory.";
}

void TestFaults::linkToMissingFile()
{
    QFETCH(QString, link);
    QFETCH(QStringList, chain);
    QFETCH(QString, created);
    QFETCH(QString, message);

    QVERIFY(QDir(dir_->path()).mkdir("sub"));
    // Each link lies where the one before it points.
    QStringList links{Path(link)};
    for (qsizetype i = 0; i < chain.size(); ++i) {
        QVERIFY(::symlink(QFile::encodeName(chain[i]).constData(),
                          QFile::encodeName(links.last()).constData()) == 0);
        if (i + 1 < chain.size())
            links += QFileInfo(links.last()).dir().filePath(chain[i]);
    }
    const QStringList top = Listing(dir_->path());
    const QStringList sub = Listing(Path("sub"));

    ShownForm form;
    form->Memo1->Lines->Text = "new text\r\n";
    form->Memo1->Modified = true;
    const CommandOutcome outcome = Save(Path(link));
    QVERIFY(outcome.dialogShown);
    QCOMPARE(LabelText(), CompletedText);
    for (qsizetype i = 0; i < links.size(); ++i) {
        QVERIFY(QFileInfo(links[i]).isSymLink());
        QCOMPARE(LinkText(links[i]), QFile::encodeName(chain[i]));
    }
    if (message.isEmpty()) {
        QVERIFY2(!outcome.boxShown, qPrintable(outcome.box.text));
        QCOMPARE(FileBytes(Path(created)), QByteArray("new text\r\n"));
        QVERIFY(!EditorOf(form->Memo1)->IsModified());
        QStringList expectTop = top, expectSub = sub;
        (created.startsWith("sub/") ? expectSub : expectTop) += QFileInfo(created).fileName();
        expectTop.sort();
        expectSub.sort();
        QCOMPARE(Listing(dir_->path()), expectTop);
        QCOMPARE(Listing(Path("sub")), expectSub);
    } else {
        QVERIFY(outcome.boxShown);
        QCOMPARE(outcome.box.text, message.arg(Path(link)));
        QVERIFY(EditorOf(form->Memo1)->IsModified());
        QCOMPARE(Listing(dir_->path()), top);
        QCOMPARE(Listing(Path("sub")), sub);
    }
}

namespace {

// What the target held after one copy was killed while saving.
struct KillRound
{
    qint64 delayMicroseconds = 0;
    enum Found
    {
        Old,
        New,
        Other
    } found = Other;
    qsizetype size = -1; // of what was found
    QStringList strays;  // names beside the target
    bool straysExplained = true;
    QString problem; // how the round went wrong, if it did
};

struct KillSetup
{
    QString source; // the new text, which the copy opens
    QByteArray oldText;
    QByteArray newText;
};

// One copy's save onto `target`, killed `delay` after the save dialog was answered
// (never, when `delay` is negative: then `saveTime` is how long the save took).
KillRound KillOnce(const KillSetup& setup, const QString& target, std::chrono::microseconds delay,
                   qint64* saveTime = nullptr)
{
    KillRound round;
    round.delayMicroseconds = delay.count();
    if (FileBytes(target) != setup.oldText)
        WriteBytes(target, setup.oldText);

    SecondCopy copy({"open-then-save", setup.source, target});
    const QByteArray go = copy.NextLine(30000);
    const auto atGo = Clock::now();
    if (go != "go") {
        round.problem =
            "the copy did not reach the save (" + copy.State() + "): " + go + ' ' + copy.Errors();
        return round;
    }
    if (delay.count() >= 0) {
        std::this_thread::sleep_until(atGo + delay);
        copy.Kill();
    } else {
        const QByteArray done = copy.NextLine(30000);
        if (saveTime)
            *saveTime =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - atGo).count();
        QList<QByteArray> rest;
        if (done != "saved" || !copy.Finish(30000, rest))
            round.problem = "the save failed: " + done + ' ' + copy.Errors();
    }

    const QByteArray found = FileBytes(target);
    round.size = found.isNull() ? -1 : found.size();
    round.found = found == setup.oldText   ? KillRound::Old
                  : found == setup.newText ? KillRound::New
                                           : KillRound::Other;
    const QFileInfo info(target);
    for (const QString& name : Listing(info.absolutePath())) {
        if (name == info.fileName())
            continue;
        // Killed between naming the new file and renaming it: it holds the whole new
        // text, the target still the old one. Anything else is a fault.
        const QString stray = info.dir().filePath(name);
        round.strays += name;
        round.straysExplained = round.straysExplained &&
                                name.startsWith('.' + info.fileName() + '.') &&
                                round.found == KillRound::Old && FileBytes(stray) == setup.newText;
        QFile::remove(stray);
    }
    return round;
}

} // namespace

void TestFaults::killedWhileSaving()
{
    // Copies run side by side, each on a target of its own, to get many rounds in
    // little time; the save time is measured under the same load.
    const int workers = std::clamp(QThread::idealThreadCount() / 2, 2, 8);
    const int rounds = 160;
    // A small or instrumented machine gets fewer rounds, never fewer than this.
    const int minimumRounds = 40;
    const auto budget = std::chrono::seconds(90);
    KillSetup setup;
    setup.oldText = LinesOf('o', 32 << 20);
    setup.newText = LinesOf('n', (32 << 20) + 100000);
    setup.source = Path("new.daxo");
    WriteBytes(setup.source, setup.newText);
    QStringList targets;
    for (int w = 0; w < workers; ++w) {
        QVERIFY(QDir(dir_->path()).mkdir(QString("copy%1").arg(w)));
        targets += Path(QString("copy%1/target.daxo").arg(w));
    }

    std::vector<KillRound> calibration(static_cast<std::size_t>(workers));
    std::vector<qint64> saveTimes(static_cast<std::size_t>(workers), 0);
    {
        std::vector<std::jthread> threads;
        for (std::size_t w = 0; w < calibration.size(); ++w)
            threads.emplace_back([&, w] {
                calibration[w] = KillOnce(setup, targets[qsizetype(w)],
                                          std::chrono::microseconds(-1), &saveTimes[w]);
            });
    }
    for (const KillRound& round : calibration) {
        QVERIFY2(round.problem.isEmpty(), qPrintable(round.problem));
        QCOMPARE(round.found, KillRound::New);
        QCOMPARE(round.strays, QStringList());
    }
    const qint64 saveTime = *std::max_element(saveTimes.begin(), saveTimes.end());

    const unsigned seed = std::random_device{}();
    std::vector<std::vector<KillRound>> results(static_cast<std::size_t>(workers));
    {
        std::vector<std::jthread> threads;
        for (std::size_t w = 0; w < results.size(); ++w)
            threads.emplace_back([&, w] {
                std::mt19937 random(seed + static_cast<unsigned>(w));
                std::uniform_int_distribution<qint64> delay(0, saveTime);
                const auto start = std::chrono::steady_clock::now();
                for (int r = int(w);
                     r < rounds &&
                     (r < minimumRounds || std::chrono::steady_clock::now() - start < budget);
                     r += workers)
                    results[w].push_back(KillOnce(setup, targets[qsizetype(w)],
                                                  std::chrono::microseconds(delay(random))));
            });
    }

    int old = 0, saved = 0, strays = 0;
    for (const auto& worker : results)
        for (const KillRound& round : worker) {
            const QString where = QString("killed %1 us into the save (seed %2)")
                                      .arg(round.delayMicroseconds)
                                      .arg(seed);
            QVERIFY2(round.problem.isEmpty(), qPrintable(where + ": " + round.problem));
            QVERIFY2(
                round.found != KillRound::Other,
                qPrintable(where +
                           QString(": the target holds %1 bytes, neither text").arg(round.size)));
            QVERIFY2(round.straysExplained,
                     qPrintable(where + ": left " + round.strays.join(", ")));
            (round.found == KillRound::Old ? old : saved) += 1;
            strays += int(round.strays.size());
        }
    QVERIFY(old + saved >= minimumRounds);
    qInfo("%d kills over a save of %lld ms (%d copies side by side): old text %d, new text %d, "
          "stray files %d",
          old + saved, saveTime / 1000, workers, old, saved, strays);
}

namespace {

// What a copy reports of the error box for a file the other copy holds.
QByteArray LockedBox(const char* verb, const QString& target)
{
    return "box " + QString("Cannot %1 file \"%2\". The file is locked by another program.")
                        .arg(QLatin1String(verb), target)
                        .toUtf8();
}

// Counts what the copies reported, by kind.
struct Tally
{
    std::map<QByteArray, int> counts;
    QList<QByteArray> unexpected;

    void Add(const QByteArray& line, const QList<QByteArray>& expected)
    {
        if (expected.contains(line))
            ++counts[line];
        else
            unexpected += line;
    }
    int operator[](const QByteArray& line) const
    {
        const auto found = counts.find(line);
        return found == counts.end() ? 0 : found->second;
    }
};

} // namespace

void TestFaults::openingWhileAnotherCopySaves()
{
    const QByteArray a = LinesOf('A', 8 << 20);
    const QByteArray b = LinesOf('B', 12 << 20);
    QVERIFY(QDir(dir_->path()).mkdir("texts"));
    QVERIFY(QDir(dir_->path()).mkdir("shared"));
    const QString textA = Path("texts/A.daxo"), textB = Path("texts/B.daxo");
    WriteBytes(textA, a);
    WriteBytes(textB, b);
    const QString target = Path("shared/target.daxo");
    WriteBytes(target, a);

    const int milliseconds = 8000;
    SecondCopy saver({"save-repeatedly", target, QString::number(milliseconds), textB, textA});
    SecondCopy opener({"open-repeatedly", target, QString::number(milliseconds)});
    QList<QByteArray> saves, opens;
    QVERIFY2(saver.Finish(60000, saves), saver.Errors().constData());
    QVERIFY2(opener.Finish(60000, opens), opener.Errors().constData());

    const QByteArray sawA = "text " + QByteArray::number(a.size()) + ' ' + Digest(a);
    const QByteArray sawB = "text " + QByteArray::number(b.size()) + ' ' + Digest(b);
    const QByteArray openLocked = LockedBox("open", target);
    const QByteArray saveLocked = LockedBox("create", target);
    Tally opened, saved;
    for (const QByteArray& line : opens)
        opened.Add(line, {sawA, sawB, openLocked});
    for (const QByteArray& line : saves)
        saved.Add(line, {"saved A.daxo", "saved B.daxo", saveLocked});
    QVERIFY2(opened.unexpected.isEmpty(), opened.unexpected.join('\n').left(2000).constData());
    QVERIFY2(saved.unexpected.isEmpty(), saved.unexpected.join('\n').left(2000).constData());
    QVERIFY(saved["saved A.daxo"] + saved["saved B.daxo"] > 0);
    QVERIFY(opened[sawA] + opened[sawB] > 0);

    const QByteArray left = FileBytes(target);
    QVERIFY(left == a || left == b);
    QCOMPARE(Listing(Path("shared")), QStringList{"target.daxo"});
    qInfo("opens: text A %d, text B %d, locked %d; saves: A %d, B %d, locked %d", opened[sawA],
          opened[sawB], opened[openLocked], saved["saved A.daxo"], saved["saved B.daxo"],
          saved[saveLocked]);
}

void TestFaults::twoCopiesSaving()
{
    QVERIFY(QDir(dir_->path()).mkdir("texts"));
    QVERIFY(QDir(dir_->path()).mkdir("shared"));
    std::map<QByteArray, QByteArray> texts; // digest -> name
    QStringList sources;
    for (const char tag : {'A', 'B', 'C', 'D'}) {
        const QByteArray text = LinesOf(tag, (6 + 2 * (tag - 'A')) << 20);
        const QString name = QString("%1.daxo").arg(tag);
        WriteBytes(Path("texts/" + name), text);
        texts[Digest(text)] = name.toUtf8();
        sources += Path("texts/" + name);
    }
    const QString target = Path("shared/target.daxo");
    WriteBytes(target, FileBytes(sources[0]));

    const int milliseconds = 8000;
    SecondCopy first(
        {"save-repeatedly", target, QString::number(milliseconds), sources[0], sources[1]});
    SecondCopy second(
        {"save-repeatedly", target, QString::number(milliseconds), sources[2], sources[3]});

    // Meanwhile the target is read as any other program would, without a lock: each
    // read must find one whole text.
    std::map<QByteArray, int> read;
    QList<qsizetype> torn;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
        const QByteArray bytes = FileBytes(target);
        const auto found = texts.find(Digest(bytes));
        if (found == texts.end())
            torn += bytes.size();
        else
            ++read[found->second];
        QTest::qSleep(20);
    }

    QList<QByteArray> firstLines, secondLines;
    QVERIFY2(first.Finish(60000, firstLines), first.Errors().constData());
    QVERIFY2(second.Finish(60000, secondLines), second.Errors().constData());
    QCOMPARE(torn, QList<qsizetype>());

    const QByteArray locked = LockedBox("create", target);
    Tally one, two;
    for (const QByteArray& line : firstLines)
        one.Add(line, {"saved A.daxo", "saved B.daxo", locked});
    for (const QByteArray& line : secondLines)
        two.Add(line, {"saved C.daxo", "saved D.daxo", locked});
    QVERIFY2(one.unexpected.isEmpty(), one.unexpected.join('\n').left(2000).constData());
    QVERIFY2(two.unexpected.isEmpty(), two.unexpected.join('\n').left(2000).constData());
    QVERIFY(one["saved A.daxo"] + one["saved B.daxo"] > 0);
    QVERIFY(two["saved C.daxo"] + two["saved D.daxo"] > 0);

    QVERIFY(texts.contains(Digest(FileBytes(target))));
    QCOMPARE(Listing(Path("shared")), QStringList{"target.daxo"});
    int reads = 0;
    for (const auto& [name, count] : read)
        reads += count;
    qInfo("first copy: saved A %d, B %d, locked %d; second copy: saved C %d, D %d, locked %d; "
          "%d reads beside them found A %d, B %d, C %d, D %d",
          one["saved A.daxo"], one["saved B.daxo"], one[locked], two["saved C.daxo"],
          two["saved D.daxo"], two[locked], reads, read["A.daxo"], read["B.daxo"], read["C.daxo"],
          read["D.daxo"]);
}

// As OVRESTAL_TEST_MAIN, and run with SecondCopyFlag first, a second copy instead.
int main(int argc, char** argv)
{
    const bool secondCopy = argc > 1 && argv[1] == SecondCopyFlag;
    std::optional<PrivateHome> home;       // a second copy's comes from the test that runs it
    std::optional<ProgressLines> progress; // a second copy's output is its report
    if (!secondCopy) {
        home.emplace();
        progress.emplace();
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    Application->Initialize();
    QApplication::setQuitOnLastWindowClosed(false); // many windows close in one run
    int status = 0;
    if (secondCopy) {
        QStringList arguments;
        for (int i = 2; i < argc; ++i)
            arguments += QString::fromLocal8Bit(argv[i]);
        status = RunAsSecondCopy(arguments);
    } else {
        TestFaults test;
        status = QTest::qExec(&test, argc, argv);
    }
    Application->Finalize();
    return status;
}

#include "test_faults.moc"
