// A power cut at any moment of a save loses nothing. The saves run on a file system that
// forgets what was not flushed (ovrestal_forgetfs): every path of the save is cut after each
// of its changes, and a flush that fails is a failed save, as the user meets it.
#include "exceptions.h"
#include "fileio.h"
#include "memoeditor.h"
#include "privileges.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// The file system mounted on a folder of its own for the suite, driven through its control
// file. As root the suite's mounts are in a namespace of its own (main); everywhere the
// daemon mounts with auto_unmount, so its mount goes with it also when the suite is killed.
class ForgetfulMount
{
public:
    ForgetfulMount()
    {
        QDir().mkpath(Path());
        daemon_.setProcessChannelMode(QProcess::ForwardedChannels);
        daemon_.start(OVRESTAL_FORGETFS, {Path()});
        for (const QDeadlineTimer deadline(20000); !deadline.hasExpired();) {
            if (QFileInfo::exists(Path() + "/.forgetfs")) {
                mounted_ = true;
                return;
            }
            if (daemon_.waitForFinished(20) || daemon_.state() == QProcess::NotRunning)
                return;
        }
    }
    ~ForgetfulMount()
    {
        daemon_.terminate();
        if (!daemon_.waitForFinished(10000)) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
        // auto_unmount's helper unmounts once the daemon is gone; at once here.
        struct statfs mounted = {};
        if (::statfs(QFile::encodeName(Path()).constData(), &mounted) == 0 &&
            mounted.f_type == FUSE_SUPER_MAGIC)
            QProcess::execute("fusermount3", {"-u", "-z", "-q", Path()});
    }
    ForgetfulMount(const ForgetfulMount&) = delete;
    ForgetfulMount& operator=(const ForgetfulMount&) = delete;

    bool Mounted() const { return mounted_; }
    QString Path() const { return folder_.path() + "/mount"; }

    bool Command(const QByteArray& command) const
    {
        const Descriptor control(::open(Control().constData(), O_WRONLY | O_CLOEXEC));
        return control.Get() >= 0 &&
               ::write(control.Get(), command.constData(),
                       static_cast<std::size_t>(command.size())) == command.size();
    }
    // The changes made since the count began, and whether the power was cut.
    long Changes() const { return Status().section(' ', 0, 0).section('=', 1).toLong(); }
    bool Frozen() const { return Status().endsWith("frozen=1\n"); }

private:
    QByteArray Control() const { return QFile::encodeName(Path() + "/.forgetfs"); }
    QString Status() const { return QString::fromLatin1(FileBytes(Path() + "/.forgetfs")); }

    QTemporaryDir folder_;
    QProcess daemon_;
    bool mounted_ = false;
};

// The paths of a save: a new file beside that takes the old one's place; a new name; the
// write in place of a file with a second name, its copy beside; the write in place in a
// folder that takes no new file, its copy in the cache.
enum class SavePath
{
    Replace,
    NewName,
    InPlaceCopyBeside,
    InPlaceCopyInCache
};

// Old and new of different lengths, so that a mix or a cut shows.
const QByteArray OldText = QByteArray("old text\r\n").repeated(300);
const QByteArray NewText = QByteArray("the new text\r\n").repeated(500);

const QRegularExpression CopyName("^a\\.daxo\\.ovrestal-old-[A-Za-z0-9]{6}$");

} // namespace

class TestPowerCut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cutAtEveryStep_data();
    void cutAtEveryStep();
    void failedFlush_data();
    void failedFlush();

private:
    QString Folder() const { return fs_->Path() + "/d"; }
    QString Name() const { return Folder() + "/a.daxo"; }
    QString Cache() const { return fs_->Path() + "/cache/ovrestal"; }
    void Prepare(SavePath path);
    // The save as the text layer makes it; the error's message, or none.
    std::optional<QString> Save(SavePath path, const QByteArray& text);
    // What a power cut left: the whole old or new text, a copy only whole; once the save
    // was done, the new text alone.
    void CheckLeft(SavePath path, bool toldDone, bool cutAfterwards, const QString& when);

    std::optional<ForgetfulMount> fs_;
};

void TestPowerCut::initTestCase()
{
    fs_.emplace();
    if (!fs_->Mounted())
        QSKIP("the forgetful file system could not be mounted (FUSE: /dev/fuse, fusermount3), "
              "see its message above");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(fs_->Path() + "/cache"));
}

void TestPowerCut::Prepare(SavePath path)
{
    QVERIFY(fs_->Command("reset"));
    QVERIFY(QDir().mkpath(Folder()));
    QVERIFY(QDir().mkpath(fs_->Path() + "/cache"));
    if (path != SavePath::NewName) {
        WriteBytes(Name(), OldText);
        QVERIFY(::chmod(QFile::encodeName(Name()).constData(), 0640) == 0);
    }
    if (path == SavePath::InPlaceCopyBeside)
        QVERIFY(::link(QFile::encodeName(Name()).constData(),
                       QFile::encodeName(Folder() + "/b.daxo").constData()) == 0);
    if (path == SavePath::InPlaceCopyInCache)
        QVERIFY(::chmod(QFile::encodeName(Folder()).constData(), 0555) == 0);
    QVERIFY(fs_->Command("keep"));
}

std::optional<QString> TestPowerCut::Save(SavePath path, const QByteArray& text)
{
    // Root writes in a folder whatever its mode says: not so without these.
    std::optional<DacCapabilitiesDropped> asAUser;
    if (path == SavePath::InPlaceCopyInCache)
        asAUser.emplace();
    try {
        WriteFileContent(QFile::encodeName(Name()).toStdString(),
                         std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    } catch (const Exception& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

void TestPowerCut::CheckLeft(SavePath path, bool toldDone, bool cutAfterwards, const QString& when)
{
    const QByteArray under = FileBytes(Name());
    QStringList copies;
    for (const QString& folder : {Folder(), Cache()})
        for (const QString& name : Listing(folder))
            if (name != "a.daxo" && name != "b.daxo") {
                QVERIFY2(CopyName.match(name).hasMatch(), qPrintable(when + ": " + name + " left"));
                QVERIFY2(FileBytes(folder + "/" + name) == OldText,
                         qPrintable(when + ": the copy " + name + " is not whole"));
                copies << name;
            }
    QVERIFY2(copies.size() <= 1, qPrintable(when + ": copies " + copies.join(' ')));
    if (toldDone)
        QVERIFY2(under == NewText, qPrintable(when + ": told done, the new text is not there"));
    if (cutAfterwards)
        QVERIFY2(copies.isEmpty(), qPrintable(when + ": done, a copy is left"));
    // A copy left holds what a write in place may have mixed.
    if (copies.isEmpty()) {
        const bool whole =
            under == NewText || (path == SavePath::NewName ? under.isNull() : under == OldText);
        QVERIFY2(whole, qPrintable(when + QString(": the name holds %1 bytes, neither text")
                                              .arg(under.isNull() ? -1 : under.size())));
    }
    if (path == SavePath::InPlaceCopyBeside)
        QVERIFY2(FileBytes(Folder() + "/b.daxo") == under,
                 qPrintable(when + ": the second name holds another text"));
    if (path == SavePath::Replace || path == SavePath::InPlaceCopyInCache)
        QVERIFY2((Status(Name()).st_mode & 07777) == 0640,
                 qPrintable(when + ": the file's mode changed"));
}

void TestPowerCut::cutAtEveryStep_data()
{
    QTest::addColumn<SavePath>("path");
    QTest::addColumn<QByteArray>("cut"); // what the disk kept of what was not flushed
    const std::pair<const char*, SavePath> paths[] = {
        {"replace", SavePath::Replace},
        {"new name", SavePath::NewName},
        {"in place, copy beside", SavePath::InPlaceCopyBeside},
        {"in place, copy in the cache", SavePath::InPlaceCopyInCache},
    };
    for (const auto& [name, path] : paths) {
        QTest::addRow("%s, nothing unflushed kept", name) << path << QByteArray();
        QTest::addRow("%s, the files' writes kept", name) << path << QByteArray(" writes");
    }
}

void TestPowerCut::cutAtEveryStep()
{
    QFETCH(SavePath, path);
    QFETCH(QByteArray, cut);
    // How many changes the save makes, uncut.
    Prepare(path);
    QVERIFY(fs_->Command("count"));
    const std::optional<QString> uncut = Save(path, NewText);
    QVERIFY2(!uncut, qPrintable(uncut.value_or("")));
    const long changes = fs_->Changes();
    QVERIFY(changes > 2);
    QVERIFY(fs_->Command("cut" + cut));
    CheckLeft(path, true, true, "cut after the save");
    if (QTest::currentTestFailed())
        return;
    // One more: the cut may also come after the last change, once the save is done.
    for (long k = 1; k <= changes + 1; ++k) {
        Prepare(path);
        QVERIFY(fs_->Command("cut-after " + QByteArray::number(qlonglong(k)) + cut));
        const bool toldDone = !Save(path, NewText);
        const bool cutAfterwards = !fs_->Frozen();
        if (cutAfterwards)
            QVERIFY(fs_->Command("cut" + cut));
        CheckLeft(path, toldDone, cutAfterwards,
                  QString("cut after change %1 of %2").arg(k).arg(changes));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestPowerCut::failedFlush_data()
{
    QTest::addColumn<SavePath>("path");
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("message"); // empty: the save succeeds
    QTest::addColumn<bool>("newTextMeanwhile");
    const QString notFlushed = "The new text is in \"%1\", but it may not survive a power cut: its "
                               "folder could not be flushed to disk. Input/output error.";
    QTest::newRow("replace, the file: EIO")
        << SavePath::Replace << QByteArray("fail-file 5") << "Stream write error." << false;
    QTest::newRow("replace, the file: ENOSPC")
        << SavePath::Replace << QByteArray("fail-file 28") << "Stream write error." << false;
    QTest::newRow("replace, the folder after the rename: EIO")
        << SavePath::Replace << QByteArray("fail-folder 5") << notFlushed << true;
    QTest::newRow("new name, the folder after the name: EIO")
        << SavePath::NewName << QByteArray("fail-folder 5") << notFlushed << true;
    // The copy's flush comes first, then the text's: the old text is put back, also where
    // the failed flush had written the new one out.
    QTest::newRow("in place, the text: EIO")
        << SavePath::InPlaceCopyBeside << QByteArray("fail-file 5 2") << "Stream write error."
        << false;
    QTest::newRow("in place, the text: EIO once written")
        << SavePath::InPlaceCopyBeside << QByteArray("fail-file 5 2 written")
        << "Stream write error." << false;
    // A copy beside that may not survive a cut is not used: kept in the cache instead.
    QTest::newRow("in place, the copy: EIO")
        << SavePath::InPlaceCopyBeside << QByteArray("fail-file 5") << QString() << true;
    QTest::newRow("in place, the copy's name: EIO")
        << SavePath::InPlaceCopyBeside << QByteArray("fail-folder 5") << QString() << true;
}

void TestPowerCut::failedFlush()
{
    QFETCH(SavePath, path);
    QFETCH(QByteArray, fault);
    QFETCH(QString, message);
    QFETCH(bool, newTextMeanwhile);
    Prepare(path);
    ShownForm form;
    if (path != SavePath::NewName)
        QVERIFY(!RunCommand(form->Button1, AcceptFileDialog(Name())).boxShown);
    QTest::keyClicks(EditorOf(form->Memo1), "new ");
    const QByteArray oldText = path == SavePath::NewName ? QByteArray() : OldText;
    const QByteArray newText = "new " + oldText;
    const QStringList before = Listing(Folder());

    QVERIFY(fs_->Command(fault));
    const CommandOutcome outcome = RunCommand(form->Button2, AcceptFileDialog(Name()));
    QCOMPARE(outcome.boxShown, !message.isEmpty());
    if (outcome.boxShown)
        COMPARE_ERROR_BOX(outcome.box, message, Name());
    QCOMPARE(FileBytes(Name()), newTextMeanwhile ? newText : oldText);
    if (!newTextMeanwhile)
        QCOMPARE(Listing(Folder()), before);
    // A failed save left the old text on disk; a folder not flushed, either text.
    QVERIFY(fs_->Command("cut"));
    const QByteArray afterCut = FileBytes(Name());
    if (newTextMeanwhile)
        QVERIFY(afterCut == newText || afterCut == (oldText.isEmpty() ? QByteArray() : oldText));
    else
        QCOMPARE(afterCut, oldText);

    // Saved again once the power is back, then cut: no success for a text a failed flush
    // lost.
    QVERIFY(fs_->Command("power-on"));
    QVERIFY(!RunCommand(form->Button2, AcceptFileDialog(Name())).boxShown);
    QVERIFY(fs_->Command("cut"));
    QCOMPARE(FileBytes(Name()), newText);
    QCOMPARE(Listing(Folder()), path == SavePath::NewName ? QStringList{"a.daxo"} : before);
}

int main(int argc, char** argv)
{
    // As root what the suite mounts is in a namespace of its own, gone with it.
    PrivateMounts();
    const PrivateHome home;
    const ProgressLines progress;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application->Initialize();
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 0;
    {
        TestPowerCut test;
        status = QTest::qExec(&test, argc, argv);
    }
    Application->Finalize();
    return status;
}

#include "test_powercut.moc"
