// Reading and safely replacing files, on the real file system.
#include "exceptions.h"
#include "fileio.h"
#include "privileges.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Set while a test pretends that the file system has no O_TMPFILE, as some (older
// NFS, CIFS, FUSE) do not, so the named temporary file is tried here too.
bool noTmpfile = false;

} // namespace

// Stands in for the C library's openat in this program: the same system call, except
// that O_TMPFILE fails as it does where the file system lacks it.
extern "C" int openat(int dirFd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (noTmpfile && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(syscall(SYS_openat, dirFd, path, flags, mode));
}

namespace {

std::string Std(const QString& text)
{
    return text.toStdString();
}

std::string Std(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QByteArray QBytes(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

int OpenFdCount()
{
    return static_cast<int>(QDir("/proc/self/fd")
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                .size());
}

// "<prefix> 0" -> "<prefix> 1" -> ... -> "<prefix> <count-1>" -> target, all relative.
bool MakeLinkChain(const QString& prefix, int count, const QString& target)
{
    const QString name = QFileInfo(prefix).fileName();
    for (int i = 0; i < count; ++i) {
        const QString next = i + 1 < count ? QString("%1 %2").arg(name).arg(i + 1) : target;
        if (!QFile::link(next, QString("%1 %2").arg(prefix).arg(i)))
            return false;
    }
    return true;
}

class NoTmpfile
{
public:
    explicit NoTmpfile(bool on) { noTmpfile = on; }
    NoTmpfile(const NoTmpfile&) = delete;
    NoTmpfile& operator=(const NoTmpfile&) = delete;
    ~NoTmpfile() { noTmpfile = false; }
};

QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>("0123456789\r\n\xC0\xFF"[i % 14]);
    return bytes;
}

} // namespace

class TestFileIo : public FolderTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileExists_data();
    void fileExists();

    void readContent_data();
    void readContent();
    void readFileWithoutSize();
    void readRefused_data();
    void readRefused();
    void readUnderAnotherProgramsLock();
    void readLimit_data();
    void readLimit();

    void writeNewOrReplace_data();
    void writeNewOrReplace();
    void writeKeepsPermissions_data();
    void writeKeepsPermissions();
    void writeThroughSymbolicLinks();
    void writeDanglingLinkCreatesTarget();
    void writeHardLinkInPlace();
    void writeFifoInPlace();
    void writeInPlaceWhenFolderIsReadOnly();
    void writeRefused_data();
    void writeRefused();
    void writeDiskFull_data();
    void writeDiskFull();

private:
    int fdsAtStart_ = 0;
};

void TestFileIo::initTestCase()
{
    ::umask(022);
}

void TestFileIo::init()
{
    FolderTest::init();
    fdsAtStart_ = OpenFdCount();
}

void TestFileIo::cleanup()
{
    FolderTest::cleanup();
    QCOMPARE(OpenFdCount(), fdsAtStart_);
}

void TestFileIo::fileExists_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("exists");
    QTest::newRow("file") << "file" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("link to file") << "link to file" << true;
    QTest::newRow("link to folder") << "link to folder" << false;
    QTest::newRow("dangling link") << "dangling link" << false;
    QTest::newRow("FIFO") << "fifo" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("empty name") << "empty name" << false;
}

void TestFileIo::fileExists()
{
    QFETCH(QString, situation);
    QFETCH(bool, exists);
    WriteBytes(Path("file"), "x");
    QVERIFY(QDir(dir_->path()).mkdir("folder"));
    QVERIFY(QFile::link("file", Path("link to file")));
    QVERIFY(QFile::link("folder", Path("link to folder")));
    QVERIFY(QFile::link("nowhere", Path("dangling link")));
    QCOMPARE(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    const QString name = situation == "empty name" ? QString() : Path(situation);
    QCOMPARE(FileExists(Std(name)), exists);
}

void TestFileIo::readContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("first\r\nsecond\nthird\r");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("every byte") << Pattern(256) + QByteArray("\0\x98", 2);
    QTest::newRow("1 MiB") << Pattern(1 << 20);
}

void TestFileIo::readContent()
{
    QFETCH(QByteArray, content);
    WriteBytes(Path("file"), content);
    QCOMPARE(QBytes(ReadFileContent(Std(Path("file")), 1 << 20)), content);
}

void TestFileIo::readFileWithoutSize()
{
    // /proc files report no size; they are read to their end all the same.
    const std::string status = ReadFileContent("/proc/self/status", 1 << 20);
    QVERIFY(QBytes(status).startsWith("Name:"));
    QVERIFY(QBytes(status).contains("\nVmRSS:"));
    try {
        ReadFileContent("/proc/self/status", 16);
        QFAIL("no capacity error");
    } catch (const EOutOfResources& e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("Text exceeds memo capacity"));
    }
}

void TestFileIo::readRefused_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO with no writer") << "fifo"
                                         << "Not a regular file";
    QTest::newRow("device") << "/dev/zero"
                            << "Not a regular file";
    QTest::newRow("folder") << "folder"
                            << "Is a directory";
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
    QTest::newRow("not a folder") << "file/x"
                                  << "Not a directory";
    QTest::newRow("no permission") << "unreadable"
                                   << "Permission denied";
    QTest::newRow("locked by another program") << "locked"
                                               << "The file is locked by another program";
}

void TestFileIo::readRefused()
{
    QFETCH(QString, situation);
    QFETCH(QString, reason);
    QCOMPARE(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    QVERIFY(QDir(dir_->path()).mkdir("folder"));
    WriteBytes(Path("file"), "x");
    WriteBytes(Path("unreadable"), "secret");
    QVERIFY(QFile::setPermissions(Path("unreadable"), QFile::WriteOwner));
    WriteBytes(Path("locked"), "x");

    std::optional<LockHolder> lock;
    if (situation == "locked") {
        lock.emplace(Path("locked"), true);
        QVERIFY(lock->WaitUntilHeld());
    }
    const QString name = situation.startsWith('/') ? situation : Path(situation);
    const DacCapabilitiesDropped noOverride;
    const int fds = OpenFdCount();
    QElapsedTimer timer;
    timer.start();
    try {
        ReadFileContent(Std(name), 1 << 20);
        QFAIL("read did not fail");
    } catch (const EFOpenError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QString("Cannot open file \"%1\". %2").arg(name, reason));
    }
    QVERIFY(timer.elapsed() < 2000);
    QCOMPARE(OpenFdCount(), fds);
}

void TestFileIo::readUnderAnotherProgramsLock()
{
    // Another reader's shared lock lets us read too.
    WriteBytes(Path("shared"), "content");
    LockHolder lock(Path("shared"), false);
    QVERIFY(lock.WaitUntilHeld());
    QCOMPARE(QBytes(ReadFileContent(Std(Path("shared")), 100)), QByteArray("content"));
}

void TestFileIo::readLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("fits");
    QTest::newRow("empty, limit 0") << qint64(0) << qint64(0) << true;
    QTest::newRow("one byte, limit 0") << qint64(1) << qint64(0) << false;
    QTest::newRow("exactly the limit") << qint64(4096) << qint64(4096) << true;
    QTest::newRow("one byte over") << qint64(4097) << qint64(4096) << false;
    // Far more than could be read, and a limit that would take a while to fill: the
    // size alone must refuse it.
    QTest::newRow("sparse 1 TiB") << (qint64(1) << 40) << (qint64(2) << 30) << false;
}

void TestFileIo::readLimit()
{
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    QFETCH(bool, fits);
    WriteBytes(Path("file"), size <= 4097 ? Pattern(int(size)) : QByteArray());
    QCOMPARE(::truncate(QFile::encodeName(Path("file")).constData(), size), 0);

    QElapsedTimer timer;
    timer.start();
    try {
        const std::string content = ReadFileContent(Std(Path("file")), std::size_t(limit));
        QVERIFY(fits);
        QCOMPARE(qint64(content.size()), size);
    } catch (const EOutOfResources& e) {
        QVERIFY(!fits);
        QCOMPARE(QByteArray(e.what()), QByteArray("Text exceeds memo capacity"));
    }
    QVERIFY(timer.elapsed() < 500);
}

void TestFileIo::writeNewOrReplace_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("withoutTmpfile");
    for (const bool without : {false, true}) {
        const char* how = without ? ", named temporary" : "";
        QTest::addRow("new file%s", how)
            << false << QByteArray() << QByteArray("new\r\n") << without;
        QTest::addRow("new empty file%s", how) << false << QByteArray() << QByteArray() << without;
        QTest::addRow("replace longer%s", how)
            << true << QByteArray("old old old") << QByteArray("new") << without;
        QTest::addRow("replace shorter%s", how)
            << true << QByteArray("old") << Pattern(100000) << without;
        QTest::addRow("replace with nothing%s", how)
            << true << QByteArray("old") << QByteArray() << without;
    }
}

void TestFileIo::writeNewOrReplace()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, content);
    QFETCH(bool, withoutTmpfile);
    const QString file = Path("file.txt");
    std::optional<Descriptor> oldFile;
    if (exists) {
        WriteBytes(file, old);
        oldFile.emplace(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
        QVERIFY(oldFile->Get() >= 0);
    }
    {
        const NoTmpfile fallback(withoutTmpfile);
        WriteFileContent(Std(file), Std(content));
    }
    QCOMPARE(ReadBytes(file), content);
    QCOMPARE(Listing(dir_->path()), QStringList{"file.txt"});
    QCOMPARE(Status(file).st_mode & 07777, 0644u);
    if (exists) {
        // The old file was replaced, not overwritten: whoever had it open still
        // reads the old text.
        char buffer[64] = {};
        const ssize_t n = ::read(oldFile->Get(), buffer, sizeof buffer);
        QCOMPARE(QByteArray(buffer, int(n)), old);
    }
}

void TestFileIo::writeKeepsPermissions_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("withoutTmpfile");
    for (const bool without : {false, true}) {
        const char* how = without ? ", named temporary" : "";
        QTest::addRow("0640%s", how) << 0640 << without;
        QTest::addRow("0600%s", how) << 0600 << without;
        QTest::addRow("0755%s", how) << 0755 << without;
        QTest::addRow("0666 past the umask%s", how) << 0666 << without;
    }
}

void TestFileIo::writeKeepsPermissions()
{
    QFETCH(int, mode);
    QFETCH(bool, withoutTmpfile);
    const QString file = Path("file");
    WriteBytes(file, "old");
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
    const struct stat before = Status(file);
    {
        const NoTmpfile fallback(withoutTmpfile);
        WriteFileContent(Std(file), "new");
    }
    const struct stat after = Status(file);
    QCOMPARE(ReadBytes(file), QByteArray("new"));
    QCOMPARE(int(after.st_mode & 07777), mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(Listing(dir_->path()), QStringList{"file"});
}

void TestFileIo::writeThroughSymbolicLinks()
{
    // first -> second (relative, same folder) -> ../real/file (relative, another
    // folder); and an absolute link to the same file.
    QVERIFY(QDir(dir_->path()).mkpath("links"));
    QVERIFY(QDir(dir_->path()).mkpath("real"));
    WriteBytes(Path("real/file"), "old");
    QVERIFY(QFile::link("second", Path("links/first")));
    QVERIFY(QFile::link("../real/file", Path("links/second")));
    QVERIFY(QFile::link(Path("real/file"), Path("absolute")));

    WriteFileContent(Std(Path("links/first")), "via relative links");
    QCOMPARE(ReadBytes(Path("real/file")), QByteArray("via relative links"));
    QCOMPARE(LinkText(Path("links/first")), QByteArray("second"));
    QCOMPARE(LinkText(Path("links/second")), QByteArray("../real/file"));

    WriteFileContent(Std(Path("absolute")), "via absolute link");
    QCOMPARE(ReadBytes(Path("real/file")), QByteArray("via absolute link"));
    QCOMPARE(LinkText(Path("absolute")), QFile::encodeName(Path("real/file")));
    QCOMPARE(Listing(Path("links")), QStringList({"first", "second"}));
    QCOMPARE(Listing(Path("real")), QStringList{"file"});

    // As many links in a row as the system itself follows.
    QVERIFY(MakeLinkChain(Path("chain"), 40, "real/file"));
    WriteFileContent(Std(Path("chain 0")), "via 40 links");
    QCOMPARE(ReadBytes(Path("real/file")), QByteArray("via 40 links"));
    QCOMPARE(LinkText(Path("chain 39")), QByteArray("real/file"));
}

void TestFileIo::writeDanglingLinkCreatesTarget()
{
    QVERIFY(QDir(dir_->path()).mkpath("real"));
    QVERIFY(QFile::link("real/new", Path("link")));
    WriteFileContent(Std(Path("link")), "created");
    QCOMPARE(LinkText(Path("link")), QByteArray("real/new"));
    QCOMPARE(ReadBytes(Path("real/new")), QByteArray("created"));
    QCOMPARE(Status(Path("real/new")).st_mode & 07777, 0644u);
}

void TestFileIo::writeHardLinkInPlace()
{
    // A rename would split the two names; both must see the new text.
    WriteBytes(Path("one"), "a longer old text");
    QCOMPARE(::link(QFile::encodeName(Path("one")).constData(),
                    QFile::encodeName(Path("two")).constData()),
             0);
    const ino_t inode = Status(Path("one")).st_ino;
    WriteFileContent(Std(Path("one")), "new");
    QCOMPARE(ReadBytes(Path("one")), QByteArray("new"));
    QCOMPARE(ReadBytes(Path("two")), QByteArray("new"));
    QCOMPARE(Status(Path("two")).st_ino, inode);
    QCOMPARE(Listing(dir_->path()), QStringList({"one", "two"}));
}

void TestFileIo::writeFifoInPlace()
{
    const QByteArray fifo = QFile::encodeName(Path("fifo"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const Descriptor reader(::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    QVERIFY(reader.Get() >= 0);
    WriteFileContent(Std(Path("fifo")), "through the pipe");
    char buffer[64] = {};
    const ssize_t n = ::read(reader.Get(), buffer, sizeof buffer);
    QCOMPARE(QByteArray(buffer, int(n)), QByteArray("through the pipe"));
    QVERIFY(S_ISFIFO(Status(Path("fifo")).st_mode));
}

void TestFileIo::writeInPlaceWhenFolderIsReadOnly()
{
    // The user may write the file but not add one to its folder: the file is saved
    // where it is.
    QVERIFY(QDir(dir_->path()).mkpath("folder"));
    WriteBytes(Path("folder/file"), "old and long");
    const ino_t inode = Status(Path("folder/file")).st_ino;
    QCOMPARE(::chmod(QFile::encodeName(Path("folder")).constData(), 0555), 0);
    {
        const DacCapabilitiesDropped noOverride;
        WriteFileContent(Std(Path("folder/file")), "new");
    }
    QCOMPARE(ReadBytes(Path("folder/file")), QByteArray("new"));
    QCOMPARE(Status(Path("folder/file")).st_ino, inode);
    QCOMPARE(Listing(Path("folder")), QStringList{"file"});
}

void TestFileIo::writeRefused_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only file") << "read-only"
                                    << "folder/file"
                                    << "Permission denied";
    QTest::newRow("read-only folder, new file") << "read-only folder"
                                                << "folder/new"
                                                << "Permission denied";
    QTest::newRow("missing folder") << ""
                                    << "missing/file"
                                    << "No such file or directory";
    QTest::newRow("target is a folder") << ""
                                        << "folder"
                                        << "Is a directory";
    QTest::newRow("link to a folder") << ""
                                      << "folder link"
                                      << "Is a directory";
    QTest::newRow("link loop") << ""
                               << "loop a"
                               << "Too many levels of symbolic links";
    QTest::newRow("41 links") << ""
                              << "chain 0"
                              << "Too many levels of symbolic links";
    QTest::newRow("locked by another program") << "exclusive lock"
                                               << "folder/file"
                                               << "The file is locked by another program";
    QTest::newRow("read by another program") << "shared lock"
                                             << "folder/file"
                                             << "The file is locked by another program";
}

void TestFileIo::writeRefused()
{
    QFETCH(QString, situation);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QVERIFY(QDir(dir_->path()).mkpath("folder"));
    WriteBytes(Path("folder/file"), "old");
    QVERIFY(QFile::link("folder", Path("folder link")));
    QVERIFY(QFile::link("loop b", Path("loop a")));
    QVERIFY(QFile::link("loop a", Path("loop b")));
    QVERIFY(MakeLinkChain(Path("chain"), 41, "folder/file"));
    if (situation == "read-only")
        QVERIFY(QFile::setPermissions(Path("folder/file"), QFile::ReadOwner | QFile::ReadGroup));
    if (situation == "read-only folder")
        QCOMPARE(::chmod(QFile::encodeName(Path("folder")).constData(), 0555), 0);
    std::optional<LockHolder> lock;
    if (situation.endsWith("lock")) {
        lock.emplace(Path("folder/file"), situation == "exclusive lock");
        QVERIFY(lock->WaitUntilHeld());
    }
    const QStringList top = Listing(dir_->path());
    const QStringList inFolder = Listing(Path("folder"));
    const DacCapabilitiesDropped noOverride;
    const int fds = OpenFdCount();
    try {
        WriteFileContent(Std(Path(target)), "new");
        QFAIL("write did not fail");
    } catch (const EFCreateError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QString("Cannot create file \"%1\". %2").arg(Path(target), reason));
    }
    QCOMPARE(OpenFdCount(), fds);
    QCOMPARE(ReadBytes(Path("folder/file")), QByteArray("old"));
    QCOMPARE(Listing(dir_->path()), top);
    QCOMPARE(Listing(Path("folder")), inFolder);
}

void TestFileIo::writeDiskFull_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("withoutTmpfile");
    for (const bool without : {false, true}) {
        const char* how = without ? ", named temporary" : "";
        QTest::addRow("full at the first byte%s", how) << true << 0 << without;
        QTest::addRow("full half way%s", how) << true << 50000 << without;
        QTest::addRow("new file, full half way%s", how) << false << 50000 << without;
    }
}

void TestFileIo::writeDiskFull()
{
    QFETCH(bool, exists);
    QFETCH(int, limit);
    QFETCH(bool, withoutTmpfile);
    const QString file = Path("file");
    if (exists)
        WriteBytes(file, "old text");
    const QStringList before = Listing(dir_->path());
    const int fds = OpenFdCount();
    try {
        const NoTmpfile fallback(withoutTmpfile);
        const FileSizeLimit full(static_cast<rlim_t>(limit));
        WriteFileContent(Std(file), Std(Pattern(100000)));
        QFAIL("write did not fail");
    } catch (const EWriteError& e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("Stream write error"));
    }
    QCOMPARE(OpenFdCount(), fds);
    QCOMPARE(Listing(dir_->path()), before);
    if (exists)
        QCOMPARE(ReadBytes(file), QByteArray("old text"));
}

QTEST_GUILESS_MAIN(TestFileIo)
#include "test_fileio.moc"
