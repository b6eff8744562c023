/*
 * Calls a test's function after each successful read of one file. AfterEachRead fills the single
 * global hook, which __wrap_read consults after the real read; a second object would replace the
 * first.
 */
#include "readhook.h"

#include <QFile>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);

namespace {

struct Hook
{
    dev_t device = 0;
    ino_t inode = 0;
    std::function<void(off_t)> run;
    bool running = false; // a read the hook makes itself is not hooked
};

std::optional<Hook> hook; // the one AfterEachRead in force

} // namespace

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size)
{
    const ssize_t n = __real_read(fd, buffer, size);
    struct stat status = {};
    // End of file and errors do not trigger the hook.
    if (hook && !hook->running && n > 0 && ::fstat(fd, &status) == 0 &&
        status.st_dev == hook->device && status.st_ino == hook->inode) {
        hook->running = true;
        // Seeking by 0 from the current place only reports the offset.
        hook->run(::lseek(fd, 0, SEEK_CUR));
        hook->running = false;
    }
    return n;
}

AfterEachRead::AfterEachRead(const QString& path, std::function<void(off_t offset)> run)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        qFatal("AfterEachRead: no file %s", qPrintable(path));
    // Device and inode identify the file, whatever name it is opened by.
    hook = Hook{status.st_dev, status.st_ino, std::move(run)};
}

AfterEachRead::~AfterEachRead()
{
    hook.reset();
}
