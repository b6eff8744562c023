// Reading and safely replacing files, on the real file system.
#include "attributes.h"
#include "exceptions.h"
#include "fileio.h"
#include "privileges.h"
#include "readwhole.h"
#include "testfiles.h"
#include "textfile.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace {

// Set while a test pretends that the file system has no O_TMPFILE, as some (older
// NFS, CIFS, FUSE) do not, so the named temporary file is tried here too.
bool noTmpfile = false;
// Set while a test pretends that the file system cannot reserve room (fallocate), as
// some cannot, so that a full disk is met half way through a write in place.
bool noFallocate = false;
// Set when the suite has a mount namespace of its own, to mount file systems in.
bool privateMounts = false;
// Run once, when the save first looks up a folder by itself (after it opened the name
// as the kernel does): another program changing the name at that moment.
void (*onFolderLookup)() = nullptr;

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
    if (onFolderLookup && (flags & (O_PATH | O_DIRECTORY)) == (O_PATH | O_DIRECTORY))
        std::exchange(onFolderLookup, nullptr)();
    return static_cast<int>(syscall(SYS_openat, dirFd, path, flags, mode));
}

// Stands in for the C library's fallocate: the same system call, or "not supported".
extern "C" int fallocate(int fd, int mode, off_t offset, off_t length)
{
    if (noFallocate) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fallocate, fd, mode, offset, length));
}

namespace {

// This test binary run with WriteFlag first saves as another user: WriteAsChild.
constexpr std::string_view WriteFlag = "--write";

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

class NoFallocate
{
public:
    explicit NoFallocate(bool on) { noFallocate = on; }
    NoFallocate(const NoFallocate&) = delete;
    NoFallocate& operator=(const NoFallocate&) = delete;
    ~NoFallocate() { noFallocate = false; }
};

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
    void readStopsOnceTheTextPassesTheLimit();

    void writeNewOrReplace_data();
    void writeNewOrReplace();
    void writeKeepsPermissions_data();
    void writeKeepsPermissions();
    void writeThroughSymbolicLinks();
    void writeDanglingLinkCreatesTarget();
    void writeHardLinkInPlace();
    void writeInPlaceWhenFolderIsReadOnly();
    void writeRefused_data();
    void writeRefused();
    void writeDiskFull_data();
    void writeDiskFull();
    void writeKeepsIdentity_data();
    void writeKeepsIdentity();
    void writeBindMountedFile();
    void writeThroughProcLinks();
    void writeInPlaceDiskFull_data();
    void writeInPlaceDiskFull();
    void cacheFoldersGoWithTheCopy_data();
    void cacheFoldersGoWithTheCopy();
    void killedWhileWritingInPlace_data();
    void killedWhileWritingInPlace();

    void plantedLinks_data();
    void plantedLinks();
    void nameSwappedDuringSave_data();
    void nameSwappedDuringSave();
    void locks_data();
    void locks();
    void ownLocksSeenByOthers();
    void inodeFlags_data();
    void inodeFlags();
    void caseInsensitiveNames_data();
    void caseInsensitiveNames();
    void copyFailures_data();
    void copyFailures();
    void copyNamesItsOrigin_data();
    void copyNamesItsOrigin();
    void inPlaceDiskFullOnBtrfs_data();
    void inPlaceDiskFullOnBtrfs();

private:
    // What other users' saves need: their cache folders, the texts they save.
    QString Aside(const QString& name) const { return aside_->filePath(name); }
    // Saves the content of the file `source` onto `target` as `user`: what it said.
    QByteArray WriteAs(const OtherUser& user, const QString& target, const QString& source);

    std::optional<QTemporaryDir> cache_; // the cache folder of this process
    std::optional<QTemporaryDir> aside_;
    int fdsAtStart_ = 0;
};

void TestFileIo::initTestCase()
{
    ::umask(022);
}

void TestFileIo::init()
{
    FolderTest::init();
    cache_.emplace();
    QVERIFY(cache_->isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_->path()));
    aside_.emplace();
    QVERIFY(aside_->isValid());
    fdsAtStart_ = OpenFdCount();
}

void TestFileIo::cleanup()
{
    FolderTest::cleanup();
    QCOMPARE(OpenFdCount(), fdsAtStart_);
    // A write in place that ended, well or not, takes its copy of the old text away, and
    // the folder it made for it.
    QCOMPARE(Listing(cache_->path()), QStringList());
    cache_.reset();
    aside_.reset();
}

QByteArray TestFileIo::WriteAs(const OtherUser& user, const QString& target, const QString& source)
{
    const QString cache = Aside(QString("cache of %1").arg(user.uid));
    if (!QFileInfo::exists(cache) &&
        (!QDir().mkpath(cache) ||
         ::chown(QFile::encodeName(cache).constData(), user.uid, user.gid) != 0))
        return "no cache folder";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CACHE_HOME", cache);
    QByteArray said;
    const int status = RunAs(user, QCoreApplication::applicationFilePath(),
                             {QString::fromLatin1(WriteFlag), target, source}, environment, &said);
    return status == 0 ? said.trimmed() : "exit status " + QByteArray::number(status);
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

namespace {

// The bytes this process has read so far, by its read calls (/proc/self/io's rchar).
qint64 BytesReadSoFar()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    return -1;
}

} // namespace

void TestFileIo::readStopsOnceTheTextPassesTheLimit()
{
    // A file within the limit whose LF breaks make a text twice its size: the read is
    // refused once the text passes the limit, not after the whole file is in (a 1 GiB
    // file took 5 s to be refused so).
    const QByteArray content(16 << 20, '\n');
    WriteBytes(Path("file"), content);
    const std::size_t limit = std::size_t(content.size());
    ReadingRulesScan scan;
    const qint64 before = BytesReadSoFar();
    QVERIFY(before >= 0);
    try {
        ReadFileBuffer(Std(Path("file")), limit, &scan);
        QFAIL("a text over the limit was read");
    } catch (const EOutOfResources& e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("Text exceeds memo capacity"));
    }
    const qint64 read = BytesReadSoFar() - before;
    QVERIFY2(read < content.size() * 3 / 4, qPrintable(QString("%1 bytes read").arg(read)));
    // The limit alone is on the file's bytes, which fit.
    QCOMPARE(ReadFileBuffer(Std(Path("file")), limit).Size(), limit);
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
    // Only a regular file is written: a FIFO whose reader reads nothing would hold the
    // save (and the window) until the reader goes.
    QTest::newRow("FIFO with a reader that reads nothing") << "fifo"
                                                           << "folder/fifo"
                                                           << "Not a regular file";
    QTest::newRow("socket") << "socket"
                            << "folder/socket"
                            << "Not a regular file";
    QTest::newRow("device") << ""
                            << "null link"
                            << "Not a regular file";
    // A name ending in '/' names a folder, as the kernel reads it.
    QTest::newRow("file named with a trailing slash") << ""
                                                      << "folder/file/"
                                                      << "Not a directory";
    QTest::newRow("new name with a trailing slash") << ""
                                                    << "folder/new/"
                                                    << "Is a directory";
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
    // The device is the test's own where it may make one (as root), so a save gone wrong
    // replaces that and never the machine's /dev/null.
    const QByteArray device = QFile::encodeName(Path("folder/null"));
    const bool ownDevice = ::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    QVERIFY(QFile::link(ownDevice ? Path("folder/null") : QString("/dev/null"), Path("null link")));
    const QByteArray fifo = QFile::encodeName(Path("folder/fifo"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    std::optional<Descriptor> reader;
    if (situation == "fifo") {
        reader.emplace(::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        QVERIFY(reader->Get() >= 0);
    }
    std::optional<Descriptor> socket;
    if (situation == "socket") {
        socket.emplace(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(Path("folder/socket"));
        QVERIFY(std::size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        QCOMPARE(::bind(socket->Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
                 0);
    }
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
    if (reader) { // nothing went into the pipe, and no writer holds it
        char byte = 0;
        QCOMPARE(::read(reader->Get(), &byte, 1), ssize_t(0));
    }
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
        QCOMPARE(e.ErrorCode, EFBIG); // the size limit's
    }
    QCOMPARE(OpenFdCount(), fds);
    QCOMPARE(Listing(dir_->path()), before);
    if (exists)
        QCOMPARE(ReadBytes(file), QByteArray("old text"));
}

namespace {

// The copies a write in place keeps of the old text, in a folder.
QStringList Copies(const QString& folder)
{
    return Listing(folder).filter(".ovrestal-old-");
}

bool Own(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

void TestFileIo::writeKeepsIdentity_data()
{
    // The folder, the file (owner, group, mode, what more it carries: an ACL and
    // attributes, or a file capability), who saves it, whether the save must go in place
    // (a rename could not keep who may use the file, or the kernel refuses it), and the
    // mode bits the save clears as the kernel clears them on a write by that user.
    QTest::addColumn<int>("folderOwner");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileOwner");
    QTest::addColumn<int>("fileGroup");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("extras");
    QTest::addColumn<OtherUser>("saver");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("cleared");
    const OtherUser member{2002, 2002, {3000}, {}};
    const OtherUser aclUser{2003, 2003, {}, {}};
    const OtherUser owner{2001, 2001, {}, {}};
    const OtherUser ownerInGroup{2001, 2001, {3000}, {}};
    const OtherUser root{0, 0, {}, {}};
    const OtherUser rootWithoutFowner{0, 0, {}, {"--inh-caps=-fowner", "--bounding-set=-fowner"}};
    QTest::newRow("group member, another owner's file")
        << 2001 << 02771 << 2001 << 3000 << 0660 << "" << member << true << 0;
    QTest::newRow("owner, file with ACL and attributes")
        << 2001 << 0771 << 2001 << 3000 << 0660 << "acl" << OtherUser{2001, 3000, {}, {}} << false
        << 0;
    QTest::newRow("root, another owner's file with ACL and attributes")
        << 2001 << 0771 << 2001 << 3000 << 0660 << "acl" << root << false << 0;
    QTest::newRow("the user the ACL names, folder closed to them")
        << 2001 << 0771 << 2001 << 3000 << 0660 << "acl" << aclUser << true << 0;
    QTest::newRow("sticky folder, another owner's writable file")
        << 0 << 01777 << 2001 << 2001 << 0666 << "" << member << true << 0;
    QTest::newRow("sticky folder, root without CAP_FOWNER: rename refused")
        << 2005 << 01777 << 2001 << 2001 << 0640 << "acl" << rootWithoutFowner << true << 0;
    // A write takes these away from a file; the new one gets them after its text.
    QTest::newRow("owner, set-user-ID file")
        << 2001 << 0755 << 2001 << 2001 << 04755 << "" << owner << false << 0;
    QTest::newRow("owner in the group, set-group-ID file")
        << 2001 << 0755 << 2001 << 3000 << 02755 << "" << ownerInGroup << false << 0;
    QTest::newRow("root, file with a capability")
        << 2001 << 0755 << 2001 << 2001 << 0755 << "capability" << root << false << 0;
    // Only a member may give a file the group's ID: the owner outside the group saves in
    // place, and the kernel clears the bit as on any write of theirs.
    QTest::newRow("owner outside the group, set-group-ID file")
        << 2001 << 0755 << 2001 << 3000 << 02755 << "" << owner << true << 02000;
    // Only who may set capabilities (CAP_SETFCAP) may give one to a file: the owner saves in
    // place, and the kernel drops the capability as on any write of theirs, with no word.
    QTest::newRow("owner, file with a capability: dropped")
        << 2001 << 0755 << 2001 << 2001 << 0755 << "capability, dropped" << owner << true << 0;
}

void TestFileIo::writeKeepsIdentity()
{
    QFETCH(int, folderOwner);
    QFETCH(int, folderMode);
    QFETCH(int, fileOwner);
    QFETCH(int, fileGroup);
    QFETCH(int, fileMode);
    QFETCH(QString, extras);
    QFETCH(OtherUser, saver);
    QFETCH(bool, inPlace);
    QFETCH(int, cleared);
    const bool acl = extras == "acl";
    if (::geteuid() != 0)
        QSKIP("needs root, to make files of other users");
    const QString folder = Path("shared");
    const QString file = Path("shared/file");
    QVERIFY(QDir(dir_->path()).mkpath("shared"));
    WriteBytes(file, "old text");
    WriteBytes(Aside("new"), "new text");
    QCOMPARE(::chmod(QFile::encodeName(dir_->path()).constData(), 0711), 0);
    QCOMPARE(::chmod(QFile::encodeName(aside_->path()).constData(), 0755), 0);
    QVERIFY(Own(file, uid_t(fileOwner), gid_t(fileGroup), mode_t(fileMode)));
    QVERIFY(Own(folder, uid_t(folderOwner), 3000, mode_t(folderMode)));
    if (acl) {
        QCOMPARE(QProcess::execute("setfacl", {"-m", "u:2003:rw-,g::---,m::rw-", file}), 0);
        const QByteArray note("\x00\x01 a note \xFF", 12);
        QCOMPARE(::setxattr(QFile::encodeName(file).constData(), "user.note", note.constData(),
                            std::size_t(note.size()), 0),
                 0);
        QCOMPARE(::setxattr(QFile::encodeName(file).constData(), "user.empty", "", 0, 0), 0);
        // Only a process with CAP_SYS_ADMIN sees trusted.* at all: root's saves keep it.
        if (saver.uid == 0)
            QCOMPARE(::setxattr(QFile::encodeName(file).constData(), "trusted.note", "t", 1, 0), 0);
    }
    const bool capability = extras.startsWith("capability");
    if (capability)
        QCOMPARE(QProcess::execute("setcap", {"cap_net_raw+ep", file}), 0);
    const struct stat before = Status(file);
    QMap<QByteArray, QByteArray> attributes = Attributes(file);
    QCOMPARE(attributes.contains("system.posix_acl_access"), acl);
    QCOMPARE(attributes.contains("security.capability"), capability);
    if (extras.endsWith("dropped"))
        attributes.remove("security.capability");

    QCOMPARE(WriteAs(saver, file, Aside("new")), QByteArray("saved"));

    const struct stat after = Status(file);
    QCOMPARE(ReadBytes(file), QByteArray("new text"));
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode & ~mode_t(cleared));
    QCOMPARE(Attributes(file), attributes);
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
    QCOMPARE(Listing(folder), QStringList{"file"});
    QCOMPARE(Copies(Aside(QString("cache of %1/ovrestal").arg(saver.uid))), QStringList());
    if (acl) {
        const OtherUser leftOut{2004, 2004, {3000}, {}};
        QByteArray read;
        QCOMPARE(RunAs({2003, 2003, {}, {}}, "cat", {file},
                       QProcessEnvironment::systemEnvironment(), &read),
                 0);
        QCOMPARE(read, QByteArray("new text"));
        QVERIFY(RunAs(leftOut, "cat", {file}, QProcessEnvironment::systemEnvironment()) != 0);
    }
}

void TestFileIo::writeBindMountedFile()
{
    // A file mounted over another name, as containers get theirs: no rename may take
    // the mount point, so the file it shows is written in place.
    if (QProcess::execute("unshare", {"-m", "true"}) != 0)
        QSKIP("no mount namespace can be made here (unshare -m), so nothing can be mounted");
    WriteBytes(Path("real"), "old text");
    WriteBytes(Path("mount point"), "under the mount");
    WriteBytes(Aside("new"), "new text");
    const ino_t inode = Status(Path("real")).st_ino;
    QProcess process;
    process.start("unshare",
                  {"-m", "sh", "-c",
                   "mount --bind \"$1\" \"$2\" && exec \"$3\" \"$4\" \"$2\" \"$5\"", "sh",
                   Path("real"), Path("mount point"), QCoreApplication::applicationFilePath(),
                   QString::fromLatin1(WriteFlag), Aside("new")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.readAllStandardOutput().trimmed(), QByteArray("saved"));
    QCOMPARE(ReadBytes(Path("real")), QByteArray("new text"));
    QCOMPARE(Status(Path("real")).st_ino, inode);
    QCOMPARE(ReadBytes(Path("mount point")), QByteArray("under the mount"));
    QCOMPARE(Listing(dir_->path()), QStringList({"mount point", "real"}));
}

void TestFileIo::writeThroughProcLinks()
{
    // /proc/self/fd/N leads to the open file itself, whatever name its link shows
    // ("/x/gone (deleted)"): that file is written, no file of that name made.
    WriteBytes(Path("gone"), "old text, longer");
    const Descriptor fd(::open(QFile::encodeName(Path("gone")).constData(), O_RDONLY | O_CLOEXEC));
    QVERIFY(fd.Get() >= 0);
    QCOMPARE(::unlink(QFile::encodeName(Path("gone")).constData()), 0);
    WriteFileContent("/proc/self/fd/" + std::to_string(fd.Get()), "new text");
    char buffer[64] = {};
    const ssize_t n = ::pread(fd.Get(), buffer, sizeof buffer, 0);
    QCOMPARE(QByteArray(buffer, int(n)), QByteArray("new text"));
    QCOMPARE(Listing(dir_->path()), QStringList());
}

void TestFileIo::writeInPlaceDiskFull_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("withoutFallocate");
    for (const bool without : {false, true}) {
        const char* how = without ? ", no room reserved" : "";
        QTest::addRow("hard link, copy beside%s", how) << "hard link" << without;
        QTest::addRow("read-only folder, copy in the cache%s", how)
            << "read-only folder" << without;
    }
}

void TestFileIo::writeInPlaceDiskFull()
{
    // The disk fills half way: the old text is back, its copy gone, the error shown.
    QFETCH(QString, situation);
    QFETCH(bool, withoutFallocate);
    QVERIFY(QDir(dir_->path()).mkpath("folder"));
    const QString file = Path("folder/file");
    WriteBytes(file, "old text");
    if (situation == "hard link")
        QCOMPARE(::link(QFile::encodeName(file).constData(),
                        QFile::encodeName(Path("folder/other name")).constData()),
                 0);
    const ino_t inode = Status(file).st_ino;
    const QStringList before = Listing(Path("folder"));
    std::optional<DacCapabilitiesDropped> noOverride;
    if (situation == "read-only folder") {
        QCOMPARE(::chmod(QFile::encodeName(Path("folder")).constData(), 0555), 0);
        noOverride.emplace();
    }
    try {
        const NoFallocate unreserved(withoutFallocate);
        const FileSizeLimit full(50000);
        WriteFileContent(Std(file), Std(Pattern(100000)));
        QFAIL("write did not fail");
    } catch (const EWriteError& e) {
        QCOMPARE(QByteArray(e.what()), QByteArray("Stream write error"));
    }
    noOverride.reset();
    QCOMPARE(ReadBytes(file), QByteArray("old text"));
    QCOMPARE(Status(file).st_ino, inode);
    QCOMPARE(Listing(Path("folder")), before);
}

void TestFileIo::cacheFoldersGoWithTheCopy_data()
{
    // A file in a folder that takes no new file is written in place behind a copy of its
    // old text in the cache folder: whatever folder the save made for the copy goes with
    // it, a save that fails too; one that was there stays.
    QTest::addColumn<QString>("cache");     // the user's cache folder: XDG_CACHE_HOME, else HOME
    QTest::addColumn<QStringList>("there"); // in HOME before the save
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("XDG_CACHE_HOME") << "xdg" << QStringList() << false;
    QTest::newRow("a fresh HOME") << "home" << QStringList() << false;
    QTest::newRow("a fresh HOME, the disk full half way") << "home" << QStringList() << true;
    QTest::newRow("~/.cache there") << "home" << QStringList{".cache"} << false;
    QTest::newRow("~/.cache/ovrestal there")
        << "home" << QStringList{".cache", ".cache/ovrestal"} << false;
}

void TestFileIo::cacheFoldersGoWithTheCopy()
{
    QFETCH(QString, cache);
    QFETCH(QStringList, there);
    QFETCH(bool, diskFull);
    const QString home = Aside("home");
    QVERIFY(QDir().mkpath(home));
    for (const QString& folder : there)
        QVERIFY(QDir(home).mkdir(folder));
    const QByteArray homeBefore = qgetenv("HOME");
    const auto back = qScopeGuard([&] {
        qputenv("HOME", homeBefore);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_->path()));
    });
    qputenv("HOME", QFile::encodeName(home));
    if (cache == "xdg")
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home));
    else
        qunsetenv("XDG_CACHE_HOME");
    QVERIFY(QDir(dir_->path()).mkpath("folder"));
    const QString file = Path("folder/file");
    WriteBytes(file, "old text");
    QCOMPARE(::chmod(QFile::encodeName(Path("folder")).constData(), 0555), 0);
    {
        const DacCapabilitiesDropped noOverride;
        try {
            std::optional<FileSizeLimit> full;
            if (diskFull)
                full.emplace(50000);
            WriteFileContent(Std(file), Std(Pattern(100000)));
            QVERIFY(!diskFull);
        } catch (const EWriteError&) {
            QVERIFY(diskFull);
        }
    }
    QCOMPARE(ReadBytes(file), diskFull ? QByteArray("old text") : Pattern(100000));
    QStringList left;
    for (QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        left << QDir(home).relativeFilePath(it.next());
    left.sort();
    QCOMPARE(left, there);
}

void TestFileIo::killedWhileWritingInPlace_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("a second name") << "second name";
    QTest::newRow("a mount point") << "mount point";
}

void TestFileIo::killedWhileWritingInPlace()
{
    // Killed at any moment of a write in place, the file holds its old or its new
    // text whole, or a copy beside it holds the whole old text; a copy is never partial.
    // Nothing else is left: no new file is made where no rename can follow.
    QFETCH(QString, situation);
    const bool mountPoint = situation == "mount point";
    if (mountPoint && !privateMounts)
        QSKIP("no mount namespace of its own (needs root), to mount a file over a name");
    const QByteArray oldText = Pattern(3 << 20);
    const QByteArray newText = QByteArray(2 << 20, 'n');
    const QString real = Path("real");
    const QString file = mountPoint ? Path("mount point") : real;
    const QString other = Path(situation); // the second name, or the mount point
    WriteBytes(Aside("new"), newText);
    const auto start = [&](QProcess& save) {
        if (mountPoint)
            ::umount2(QFile::encodeName(file).constData(), MNT_DETACH);
        for (const QString& name : Listing(dir_->path()))
            QFile::remove(Path(name));
        WriteBytes(real, oldText);
        if (mountPoint) {
            WriteBytes(file, "under the mount");
            QCOMPARE(::mount(QFile::encodeName(real).constData(),
                             QFile::encodeName(file).constData(), nullptr, MS_BIND, nullptr),
                     0);
        } else {
            QCOMPARE(
                ::link(QFile::encodeName(real).constData(), QFile::encodeName(other).constData()),
                0);
        }
        save.start(QCoreApplication::applicationFilePath(),
                   {QString::fromLatin1(WriteFlag), file, Aside("new")});
        QVERIFY(save.waitForStarted(10000));
    };
    const auto unmount = qScopeGuard([&] {
        if (mountPoint)
            ::umount2(QFile::encodeName(file).constData(), MNT_DETACH);
    });

    QElapsedTimer timer;
    qint64 whole = 0;
    {
        QProcess save;
        start(save);
        timer.start();
        QVERIFY(save.waitForFinished(60000));
        whole = timer.elapsed();
        QCOMPARE(save.readAllStandardOutput().trimmed(), QByteArray("saved"));
        QCOMPARE(ReadBytes(real), newText);
        QStringList names{QFileInfo(other).fileName(), "real"};
        names.sort();
        QCOMPARE(Listing(dir_->path()), names);
    }
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int copiesLeft = 0;
    for (int round = 0; round < 12; ++round) {
        const int delay = int(random.bounded(quint32(whole * 6 / 5 + 1)));
        QProcess save;
        start(save);
        QThread::msleep(ulong(delay));
        save.kill();
        QVERIFY(save.waitForFinished(10000));
        const QByteArray now = ReadBytes(real);
        const QString where =
            QString("killed %1 ms into a %2 ms save (seed %3)").arg(delay).arg(whole).arg(seed);
        const QString base = QFileInfo(file).fileName();
        bool copy = false;
        for (const QString& name : Listing(dir_->path())) {
            if (name == "real" || name == QFileInfo(other).fileName())
                continue;
            QVERIFY2(name.startsWith(base + ".ovrestal-old-"),
                     qPrintable(where + ": left " + name));
            QVERIFY2(ReadBytes(Path(name)) == oldText, qPrintable(where + ": partial copy"));
            copy = true;
        }
        copiesLeft += copy;
        QVERIFY2(now == oldText || now == newText || copy,
                 qPrintable(where + ": the old text is lost"));
    }
    qInfo("12 kills: %d left a copy of the old text", copiesLeft);
}

namespace {

const OtherUser Alice{2001, 2001, {}, {}};
const OtherUser Mallory{2002, 2002, {}, {}};
const OtherUser Root{0, 0, {}, {}};

bool OwnLink(const QString& link, uid_t uid)
{
    return ::lchown(QFile::encodeName(link).constData(), uid, uid) == 0;
}

} // namespace

void TestFileIo::plantedLinks_data()
{
    // A link in a sticky folder others may write (as /tmp) to a file in Alice's folder:
    // followed or refused exactly as the kernel follows or refuses it for the saver, with
    // fs.protected_symlinks as the machine has it (when it is off, every link is followed).
    QTest::addColumn<QString>("owner"); // of the link: "other", "saver", "folder owner"
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<OtherUser>("saver");
    QTest::addColumn<bool>("followed"); // with the protection on
    QTest::newRow("another user's link to Alice's file") << "other" << false << Alice << false;
    QTest::newRow("another user's link to root's file, root saves")
        << "other" << false << Root << false;
    QTest::newRow("another user's dangling link") << "other" << true << Alice << false;
    QTest::newRow("Alice's own link") << "saver" << false << Alice << true;
    QTest::newRow("Alice's own dangling link") << "saver" << true << Alice << true;
    QTest::newRow("the folder owner's link") << "folder owner" << false << Alice << true;
}

void TestFileIo::plantedLinks()
{
    QFETCH(QString, owner);
    QFETCH(bool, dangling);
    QFETCH(OtherUser, saver);
    QFETCH(bool, followed);
    if (::geteuid() != 0)
        QSKIP("needs root, to make files of other users");
    followed = followed || !SymlinksProtected();
    QCOMPARE(::chmod(QFile::encodeName(dir_->path()).constData(), 0711), 0);
    QVERIFY(QDir(dir_->path()).mkpath("docs"));
    QVERIFY(QDir(dir_->path()).mkpath("tmp"));
    const QString target = Path(dangling ? "docs/new.daxo" : "docs/secret.daxo");
    if (!dangling) {
        WriteBytes(target, "secret text");
        QVERIFY(Own(target, saver.uid, saver.gid, 0600));
    }
    QVERIFY(Own(Path("docs"), saver.uid, saver.gid, 0700));
    QVERIFY(Own(Path("tmp"), 0, 0, 01777));
    const QString link = Path("tmp/shared.daxo");
    QVERIFY(QFile::link(target, link));
    const uid_t linkOwner = owner == "saver" ? saver.uid : owner == "other" ? Mallory.uid : 0;
    QVERIFY(OwnLink(link, linkOwner));
    WriteBytes(Aside("new"), "new text");
    QCOMPARE(::chmod(QFile::encodeName(aside_->path()).constData(), 0755), 0);

    const QByteArray said = WriteAs(saver, link, Aside("new"));

    QCOMPARE(LinkText(link), QFile::encodeName(target));
    QCOMPARE(Listing(Path("tmp")), QStringList{"shared.daxo"});
    if (followed) {
        QCOMPARE(said, QByteArray("saved"));
        QCOMPARE(ReadBytes(target), QByteArray("new text"));
        QCOMPARE(Status(target).st_uid, saver.uid);
        return;
    }
    QCOMPARE(said, "Cannot create file \"" + QFile::encodeName(link) + "\". Permission denied");
    QCOMPARE(Listing(Path("docs")), dangling ? QStringList() : QStringList{"secret.daxo"});
    if (!dangling)
        QCOMPARE(ReadBytes(target), QByteArray("secret text"));
}

namespace {

QString swapFolder;
uid_t swapLinkOwner = 0;
QByteArray swapTarget;

// Another program renames the file away (if there is one) and plants a link under its
// name.
void SwapNameForLink()
{
    const QByteArray name = QFile::encodeName(swapFolder + "/doc.daxo");
    const QByteArray moved = QFile::encodeName(swapFolder + "/moved.daxo");
    ::rename(name.constData(), moved.constData());
    if (::symlink(swapTarget.constData(), name.constData()) == 0)
        ::lchown(name.constData(), swapLinkOwner, swapLinkOwner);
}

} // namespace

void TestFileIo::nameSwappedDuringSave_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("exists");     // else the name is new, and a dangling link is planted
    QTest::addColumn<QString>("message"); // empty: saved (every row, with links unprotected)
    QTest::newRow("folder others may write") << 0777 << true << QString();
    QTest::newRow("sticky folder") << 01777 << true << QString();
    QTest::newRow("new name, folder others may write") << 0777 << false << QString();
    QTest::newRow("new name, sticky folder")
        << 01777 << false << "Cannot create file \"%1\". Permission denied";
}

void TestFileIo::nameSwappedDuringSave()
{
    // Swapped after the save opened the name: the file it opened gets the text, never
    // the file the new link leads to. A new name is created only through a link the
    // kernel would follow.
    QFETCH(int, folderMode);
    QFETCH(bool, exists);
    QFETCH(QString, message);
    if (::geteuid() != 0)
        QSKIP("needs root, to plant another user's link");
    if (!SymlinksProtected())
        message.clear(); // the kernel follows every link
    QVERIFY(QDir(dir_->path()).mkpath("shared"));
    QVERIFY(QDir(dir_->path()).mkpath("elsewhere"));
    QCOMPARE(::chmod(QFile::encodeName(Path("shared")).constData(), mode_t(folderMode)), 0);
    if (exists)
        WriteBytes(Path("shared/doc.daxo"), "old text");
    WriteBytes(Path("elsewhere/target.daxo"), "target text");
    const ino_t inode = Status(Path("shared/doc.daxo")).st_ino;
    swapFolder = Path("shared");
    swapLinkOwner = Mallory.uid;
    swapTarget = exists ? "../elsewhere/target.daxo" : "../elsewhere/new.daxo";
    onFolderLookup = SwapNameForLink;
    const QString name = Path("shared/doc.daxo");
    try {
        WriteFileContent(Std(name), "new text");
        QVERIFY(message.isEmpty());
    } catch (const EFCreateError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message.arg(name));
    }
    QVERIFY(!onFolderLookup);
    QCOMPARE(ReadBytes(Path("elsewhere/target.daxo")), QByteArray("target text"));
    QCOMPARE(LinkText(name), swapTarget);
    if (exists) {
        QCOMPARE(ReadBytes(Path("shared/moved.daxo")), QByteArray("new text"));
        QCOMPARE(Status(Path("shared/moved.daxo")).st_ino, inode);
        QCOMPARE(Listing(Path("shared")), QStringList({"doc.daxo", "moved.daxo"}));
        return;
    }
    QCOMPARE(Listing(Path("shared")), QStringList({"doc.daxo"}));
    QCOMPARE(Listing(Path("elsewhere")), message.isEmpty()
                                             ? QStringList({"new.daxo", "target.daxo"})
                                             : QStringList({"target.daxo"}));
}

void TestFileIo::locks_data()
{
    QTest::addColumn<LockKind>("kind");
    QTest::addColumn<bool>("exclusive");
    QTest::addColumn<bool>("save"); // else read
    QTest::addColumn<bool>("refused");
    const std::pair<LockKind, const char*> kinds[] = {{LockKind::Flock, "flock"},
                                                      {LockKind::Posix, "fcntl"},
                                                      {LockKind::Lockf, "lockf"},
                                                      {LockKind::Ofd, "OFD"}};
    for (const auto& [kind, name] : kinds)
        for (const bool exclusive : {false, true}) {
            if (kind == LockKind::Lockf && !exclusive)
                continue; // lockf takes exclusive locks only
            const char* how = exclusive ? "exclusive" : "shared";
            QTest::addRow("%s %s lock, read", name, how) << kind << exclusive << false << exclusive;
            QTest::addRow("%s %s lock, save", name, how) << kind << exclusive << true << true;
        }
}

void TestFileIo::locks()
{
    // Another program's lock of any kind: a reader's lets us read, not save; a writer's
    // lets us do neither. The file stays as it was.
    QFETCH(LockKind, kind);
    QFETCH(bool, exclusive);
    QFETCH(bool, save);
    QFETCH(bool, refused);
    const QString file = Path("file.daxo");
    WriteBytes(file, "old text");
    LockHolder lock(file, exclusive, kind);
    QVERIFY(lock.WaitUntilHeld());
    const std::string verb = save ? "create" : "open";
    try {
        if (save)
            WriteFileContent(Std(file), "new text");
        else
            QCOMPARE(QBytes(ReadFileContent(Std(file), 100)), QByteArray("old text"));
        QVERIFY(!refused);
    } catch (const Exception& e) {
        QVERIFY2(refused, e.what());
        QCOMPARE(QString::fromUtf8(e.what()),
                 QString("Cannot %1 file \"%2\". The file is locked by another program")
                     .arg(QString::fromStdString(verb), file));
        QCOMPARE(e.ErrorCode, EWOULDBLOCK);
    }
    QCOMPARE(ReadBytes(file), save && !refused ? QByteArray("new text") : QByteArray("old text"));
    QCOMPARE(Listing(dir_->path()), QStringList{"file.daxo"});
}

namespace {

// Looks, as the save begins to write, at the locks others see on the file.
class LockLook : public ByteSource
{
public:
    explicit LockLook(const QString& path) : path_(QFile::encodeName(path)) {}
    std::string_view Next() override
    {
        if (std::exchange(looked_, true))
            return {};
        const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC);
        flockRefused = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        struct flock range = {};
        range.l_type = F_RDLCK;
        range.l_whence = SEEK_SET;
        recordSeen = ::fcntl(fd, F_GETLK, &range) == 0 && range.l_type == F_WRLCK;
        ::close(fd);
        return "new text";
    }
    std::size_t Size() override { return 8; }

    bool flockRefused = false;
    bool recordSeen = false;

private:
    QByteArray path_;
    bool looked_ = false;
};

} // namespace

void TestFileIo::ownLocksSeenByOthers()
{
    // While the save writes, a program taking flock and one asking for record locks
    // (fcntl, lockf) both find the file locked.
    const QString file = Path("file.daxo");
    WriteBytes(file, "old text");
    LockLook look(file);
    WriteFileContent(Std(file), look);
    QVERIFY(look.flockRefused);
    QVERIFY(look.recordSeen);
    QCOMPARE(ReadBytes(file), QByteArray("new text"));
}

namespace {

// A file system of the type for a test, or a skip with the reason there is none.
#define MOUNT_OR_SKIP(variable, type, megabytes)                                                   \
    if (!privateMounts)                                                                            \
        QSKIP("no mount namespace of its own (needs root)");                                       \
    const LoopFileSystem variable(type, megabytes);                                                \
    if (!variable.Mounted())                                                                       \
        QSKIP(qPrintable(variable.Reason()));

// The inode flags (chattr), or -1 where the file system has none.
int InodeFlags(const QString& path)
{
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    int flags = 0;
    return ::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) == 0 ? flags : -1;
}

bool SetInodeFlags(const QString& path, int flags)
{
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    int now = 0;
    if (::ioctl(fd.Get(), FS_IOC_GETFLAGS, &now) != 0)
        return false;
    now |= flags;
    return ::ioctl(fd.Get(), FS_IOC_SETFLAGS, &now) == 0;
}

} // namespace

void TestFileIo::inodeFlags_data()
{
    // The flags, the file system ("" for the test's own folder), flags of the folder, and
    // who saves (another user who owns the file, else root; a user but root saves their own
    // file either way). The new file carries the old one's flags.
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<int>("folderFlags");
    QTest::addColumn<bool>("byOwner");
    QTest::newRow("+d no dump") << int(FS_NODUMP_FL) << "" << 0 << false;
    QTest::newRow("+A no atime") << int(FS_NOATIME_FL) << "" << 0 << false;
    QTest::newRow("+S synchronous") << int(FS_SYNC_FL) << "" << 0 << false;
    QTest::newRow("+dAS, by the owner")
        << int(FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL) << "" << 0 << true;
    QTest::newRow("+C no copy on write, btrfs") << int(FS_NOCOW_FL) << "btrfs" << 0 << false;
    QTest::newRow("+c compression, btrfs") << int(FS_COMPR_FL) << "btrfs" << 0 << false;
    QTest::newRow("+m no compression, btrfs") << int(FS_NOCOMP_FL) << "btrfs" << 0 << false;
    QTest::newRow("none, in a +C folder, btrfs") << 0 << "btrfs" << int(FS_NOCOW_FL) << false;
    QTest::newRow("none, in a +c folder, btrfs") << 0 << "btrfs" << int(FS_COMPR_FL) << false;
}

void TestFileIo::inodeFlags()
{
    QFETCH(int, flags);
    QFETCH(QString, fileSystem);
    QFETCH(int, folderFlags);
    QFETCH(bool, byOwner);
    std::optional<LoopFileSystem> mounted;
    QString folder = Path("folder");
    if (!fileSystem.isEmpty()) {
        if (!privateMounts)
            QSKIP("no mount namespace of its own (needs root)");
        mounted.emplace(fileSystem, 128);
        if (!mounted->Mounted())
            QSKIP(qPrintable(mounted->Reason()));
        folder = mounted->Path() + "/folder";
    }
    QVERIFY(QDir().mkpath(folder));
    if (folderFlags != 0)
        QVERIFY(SetInodeFlags(folder, folderFlags));
    const QString file = folder + "/file.daxo";
    {
        const Descriptor made(
            ::open(QFile::encodeName(file).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        QVERIFY(made.Get() >= 0);
        if (folderFlags != 0) { // made before the folder had them, as an older file is
            int none = 0;
            QCOMPARE(::ioctl(made.Get(), FS_IOC_SETFLAGS, &none), 0);
        }
    }
    if (flags != 0 && !SetInodeFlags(file, flags))
        QSKIP(qPrintable(QString("this file system takes no such flag (%1)")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    WriteBytes(file, "old text");
    const int before = InodeFlags(file);
    QVERIFY(before != -1);
    QCOMPARE(before & flags, flags);
    const ino_t inode = Status(file).st_ino;
    WriteBytes(Aside("new"), "new text");
    QCOMPARE(::chmod(QFile::encodeName(aside_->path()).constData(), 0755), 0);
    if (byOwner && ::geteuid() == 0) {
        QVERIFY(Own(file, Alice.uid, Alice.gid, 0644));
        QVERIFY(Own(folder, Alice.uid, Alice.gid, 0755));
        QCOMPARE(::chmod(QFile::encodeName(dir_->path()).constData(), 0711), 0);
        QCOMPARE(WriteAs(Alice, file, Aside("new")), QByteArray("saved"));
    } else {
        WriteFileContent(Std(file), "new text");
    }
    QCOMPARE(ReadBytes(file), QByteArray("new text"));
    QCOMPARE(InodeFlags(file), before);
    QVERIFY(Status(file).st_ino != inode); // replaced, not written in place
    QCOMPARE(Listing(folder), QStringList{"file.daxo"});
}

namespace {

// Looks, as a write in place begins, at the copy of the old text and where it says it
// came from.
class CopyLook : public ByteSource
{
public:
    explicit CopyLook(const QString& folder) : folder_(folder) {}
    std::string_view Next() override
    {
        if (std::exchange(looked_, true))
            return {};
        for (const QString& name : Listing(folder_).filter(".ovrestal-old-")) {
            copies += name;
            char value[4096];
            const ssize_t n = ::getxattr(QFile::encodeName(folder_ + '/' + name).constData(),
                                         "user.ovrestal.origin", value, sizeof value);
            origin = n < 0 ? QByteArray("none: ") + std::strerror(errno) : QByteArray(value, n);
        }
        return "new text";
    }
    std::size_t Size() override { return 8; }

    QStringList copies;
    QByteArray origin;

private:
    QString folder_;
    bool looked_ = false;
};

} // namespace

void TestFileIo::caseInsensitiveNames_data()
{
    // The name the folder holds (none: the save makes the file) and the name typed.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("same spelling") << "e.daxo"
                                   << "e.daxo";
    QTest::newRow("Latin") << "e.daxo"
                           << "E.DAXO";
    QTest::newRow("Cyrillic") << "Файл Ёлки.daxo"
                              << "фАЙЛ ёЛКИ.Daxo";
    QTest::newRow("Greek") << "σοφία.daxo"
                           << "ΣΟΦΊΑ.daxo";
    QTest::newRow("one Greek letter") << "σ.daxo"
                                      << "Σ.daxo";
    QTest::newRow("Latin with a diaeresis") << "ä.daxo"
                                            << "Ä.daxo";
    QTest::newRow("new file") << ""
                              << "new.daxo";
}

void TestFileIo::caseInsensitiveNames()
{
    // exFAT finds a file under any case of its name: a save keeps the spelling it had,
    // written in place behind a copy beside the file. Through FUSE the folder knows no
    // rename that refuses to replace; the copy is made there all the same, with no cache
    // folder to go to.
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    MOUNT_OR_SKIP(exfat, "exfat", 64);
    if (!stored.isEmpty())
        WriteBytes(exfat.Path() + '/' + stored, "old text");
    const QString cache = Aside("cache");
    WriteBytes(cache, "not a folder");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    const auto cacheBack =
        qScopeGuard([this] { qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_->path())); });
    CopyLook look(exfat.Path());
    try {
        WriteFileContent(Std(exfat.Path() + '/' + typed), look);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    const QString kept = stored.isEmpty() ? typed : stored;
    QCOMPARE(Listing(exfat.Path()), QStringList{kept});
    QCOMPARE(ReadBytes(exfat.Path() + '/' + kept), QByteArray("new text"));
    QCOMPARE(look.copies.size(), stored.isEmpty() || stored == typed ? 0 : 1);
}

void TestFileIo::copyFailures_data()
{
    // Where the copy of the old text cannot be made: the error names the copy's place
    // (%1: the cache folder) and the real reason; the file keeps its old text.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("cache folder unwritable")
        << "unwritable"
        << "Cannot create file \"%1/ovrestal/file.daxo.ovrestal-old-XXXXXX\". "
           "Permission denied";
    QTest::newRow("cache folder is a file")
        << "a file"
        << "Cannot create file \"%1/ovrestal/file.daxo.ovrestal-old-XXXXXX\". "
           "Not a directory";
    QTest::newRow("cache full") << "full"
                                << "Cannot create file "
                                   "\"%1/ovrestal/file.daxo.ovrestal-old-XXXXXX\". File too large";
}

void TestFileIo::copyFailures()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QVERIFY(QDir(dir_->path()).mkpath("folder"));
    const QString file = Path("folder/file.daxo");
    WriteBytes(file, Pattern(100000));
    const ino_t inode = Status(file).st_ino;
    QCOMPARE(::chmod(QFile::encodeName(Path("folder")).constData(), 0555), 0);
    const QString cache = Aside("cache");
    if (situation == "a file") {
        WriteBytes(cache, "not a folder");
    } else {
        QVERIFY(QDir().mkpath(cache + "/ovrestal"));
        if (situation == "unwritable")
            QCOMPARE(::chmod(QFile::encodeName(cache + "/ovrestal").constData(), 0500), 0);
    }
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    try {
        const DacCapabilitiesDropped noOverride;
        std::optional<FileSizeLimit> full;
        if (situation == "full")
            full.emplace(50000);
        WriteFileContent(Std(file), "new text");
        QFAIL("write did not fail");
    } catch (const EFCreateError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message.arg(cache));
        QCOMPARE(QString::fromUtf8(SysErrorMessage(e.ErrorCode)),
                 message.section(". ", -1)); // the reason's own number
    }
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_->path()));
    ::chmod(QFile::encodeName(cache + "/ovrestal").constData(), 0700);
    QCOMPARE(ReadBytes(file), Pattern(100000));
    QCOMPARE(Status(file).st_ino, inode);
    QCOMPARE(Listing(Path("folder")), QStringList{"file.daxo"});
    if (situation != "a file")
        QCOMPARE(Listing(cache + "/ovrestal"), QStringList());
}

void TestFileIo::copyNamesItsOrigin_data()
{
    QTest::addColumn<bool>("inCache");
    QTest::newRow("copy beside the file") << false;
    QTest::newRow("copy in the cache") << true;
}

void TestFileIo::copyNamesItsOrigin()
{
    // The copy of a write in place says in user.ovrestal.origin which file it is of.
    QFETCH(bool, inCache);
    QVERIFY(QDir(dir_->path()).mkpath("folder"));
    const QString file = Path("folder/file.daxo");
    WriteBytes(file, "old text");
    QCOMPARE(::link(QFile::encodeName(file).constData(),
                    QFile::encodeName(Path("folder/second name")).constData()),
             0);
    std::optional<DacCapabilitiesDropped> noOverride;
    if (inCache) {
        QCOMPARE(::chmod(QFile::encodeName(Path("folder")).constData(), 0555), 0);
        noOverride.emplace();
    }
    CopyLook look(inCache ? cache_->filePath("ovrestal") : Path("folder"));
    WriteFileContent(Std(file), look);
    noOverride.reset();
    QCOMPARE(look.copies.size(), 1);
    QVERIFY(look.copies[0].startsWith("file.daxo.ovrestal-old-"));
    QCOMPARE(look.origin, QFile::encodeName(file));
    QCOMPARE(ReadBytes(file), QByteArray("new text"));
    QCOMPARE(Listing(Path("folder")), QStringList({"file.daxo", "second name"}));
}

void TestFileIo::inPlaceDiskFullOnBtrfs_data()
{
    // How much room is left on the disk once the file is there: none at all, or some,
    // less than the new text needs (btrfs writes every change to new blocks).
    QTest::addColumn<int>("roomMiB");
    QTest::newRow("no room") << 0;
    QTest::newRow("4 MiB of room") << 4;
}

void TestFileIo::inPlaceDiskFullOnBtrfs()
{
    // A write in place on a full btrfs fails: the file keeps its old text, and the copy
    // of it (in the cache, the folder being closed) is removed, as the README promises.
    QFETCH(int, roomMiB);
    MOUNT_OR_SKIP(btrfs, "btrfs", 128);
    const QString folder = btrfs.Path() + "/folder";
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + "/file.daxo";
    const QByteArray old = Pattern(16 << 20);
    WriteBytes(file, old);
    const ino_t inode = Status(file).st_ino;
    {
        // The rest of the disk taken (reserved, not written), then `roomMiB` given back.
        const QString filler = btrfs.Path() + "/filler";
        const Descriptor fd(
            ::open(QFile::encodeName(filler).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        off_t size = 0;
        for (const off_t piece : {off_t(4) << 20, off_t(64) << 10, off_t(4) << 10})
            while (::fallocate(fd.Get(), 0, size, piece) == 0)
                size += piece;
        QCOMPARE(errno, ENOSPC);
        QCOMPARE(::ftruncate(fd.Get(), std::max<off_t>(0, size - (off_t(roomMiB) << 20))), 0);
        QCOMPARE(::syncfs(fd.Get()), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            const DacCapabilitiesDropped noOverride;
            WriteFileContent(Std(file), Std(Pattern((16 << 20) + 4096).toLower()));
            QFAIL("write did not fail");
        } catch (const EWriteError& e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("Stream write error"));
            QCOMPARE(e.ErrorCode, ENOSPC);
        }
        QCOMPARE(Listing(cache_->filePath("ovrestal")), QStringList());
        QVERIFY(ReadBytes(file) == old);
        QCOMPARE(Status(file).st_ino, inode);
    }
    QCOMPARE(Listing(folder), QStringList{"file.daxo"});
}

// The bytes in pieces of 64 KiB with a pause before each, as the editor encodes its
// text a piece at a time: a kill meets the write half way more often.
class SlowPieces : public ByteSource
{
public:
    explicit SlowPieces(const QByteArray& bytes)
        : rest_(bytes.constData(), std::size_t(bytes.size())), size_(rest_.size())
    {}
    std::string_view Next() override
    {
        QThread::msleep(1);
        const std::string_view piece = rest_.substr(0, 65536);
        rest_.remove_prefix(piece.size());
        return piece;
    }
    std::size_t Size() override { return size_; }

private:
    std::string_view rest_;
    std::size_t size_;
};

// As another user, or as a process to be killed half way: saves the content of the
// file `source` onto `target` and prints "saved" or the error's message.
int WriteAsChild(const char* target, const char* source)
{
    QFile file(QFile::decodeName(source));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    try {
        SlowPieces pieces(bytes);
        WriteFileContent(target, pieces);
        std::puts("saved");
    } catch (const std::exception& e) {
        std::puts(e.what());
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && argv[1] == WriteFlag)
        return WriteAsChild(argv[2], argv[3]);
    // What the suite mounts (file systems these folders lack) is its own and goes with it.
    privateMounts = PrivateMounts();
    QCoreApplication application(argc, argv);
    TestFileIo test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fileio.moc"
