/*
 * Gives each test function its own temporary folder and reads or writes files there directly. The
 * helpers report a missing file as an empty value, while a fixture that cannot be written aborts.
 */
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <climits>
#include <unistd.h>

void FolderTest::init()
{
    dir_.emplace();
    QVERIFY(dir_->isValid());
}

void FolderTest::cleanup()
{
    if (!dir_)
        return;
    // Folders a test made read-only must be removable again.
    ::chmod(QFile::encodeName(dir_->path()).constData(), 0700);
    // The folder itself had to be made readable first for this listing. Links are left out because
    // chmod follows them and would change their target. Only the first level is treated.
    for (const QString& name : Listing(dir_->path()))
        if (QFileInfo(Path(name)).isDir() && !QFileInfo(Path(name)).isSymLink())
            ::chmod(QFile::encodeName(Path(name)).constData(), 0700);
    dir_.reset();
}

QStringList Listing(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct stat Status(const QString& path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        status = {};
    return status;
}

QByteArray LinkText(const QString& link)
{
    char buffer[PATH_MAX] = {};
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer);
    // readlink adds no terminating zero, so the length comes from its result.
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
}

Descriptor::~Descriptor()
{
    // A negative number, as a failed open gives, is not closed.
    if (fd_ >= 0)
        ::close(fd_);
}
