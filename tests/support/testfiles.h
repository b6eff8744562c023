#pragma once

// The file system as the tests see it: a temporary folder for each test function and
// plain looks at what is on disk. Qt Core only, for every suite.

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <sys/stat.h>

// A test class whose every test function gets a fresh temporary folder, removed after
// it even where the test took the write permission of its folders away. A class that
// has its own init() or cleanup() calls these from it.
class FolderTest : public QObject
{
    Q_OBJECT

protected slots:
    void init();
    void cleanup();

protected:
    QString Path(const QString& name) const { return dir_->filePath(name); }

    std::optional<QTemporaryDir> dir_;
};

// Every name in a folder, hidden ones included: a stray temporary file shows here.
QStringList Listing(const QString& folder);

// What lstat() says, or all zeros (st_ino 0) when there is nothing under the name.
struct stat Status(const QString& path);

// The bytes a symbolic link holds, or an empty array for anything else.
QByteArray LinkText(const QString& link);

// The bytes of a file, or a null array when it cannot be read.
QByteArray FileBytes(const QString& path);

// Writes a fixture; a fixture that cannot be written ends the run.
void WriteBytes(const QString& path, const QByteArray& bytes);

// A file descriptor, closed when this goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }

private:
    int fd_;
};
