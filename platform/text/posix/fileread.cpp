// Reading a file whole, under a shared lock.
#include "exceptions.h"
#include "fileio.h"
#include "locks.h"
#include "posixio.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

using fileio::FileDescriptor;
using fileio::LockedReason;
using fileio::NotRegularReason;

bool FileExists(const SystemString& fileName)
{
    struct stat status
    {};
    return ::stat(fileName.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

ReadBuffer ReadFileBuffer(const SystemString& fileName, std::size_t limit)
{
    // O_NONBLOCK: opening a FIFO with no writer must not hang.
    const FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        throw EFOpenError(fileName, errno);
    struct stat status
    {};
    if (::fstat(fd.Get(), &status) != 0)
        throw EFOpenError(fileName, errno);
    if (S_ISDIR(status.st_mode))
        throw EFOpenError(fileName, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw EFOpenError(fileName, NotRegularReason);
    // Where the file system has no locks the file is read all the same.
    if (!fileio::LockFile(fd.Get(), false))
        throw EFOpenError(fileName, LockedReason, EWOULDBLOCK);
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
        throw EOutOfResources::MemoCapacity();

    // One byte more than the size: a read that fills it shows the file has grown.
    const std::size_t ceiling = limit < std::numeric_limits<std::size_t>::max() ? limit + 1 : limit;
    ReadBuffer content(std::min(static_cast<std::size_t>(status.st_size) + 1, ceiling));
    std::size_t total = 0;
    for (;;) {
        if (total == content.Capacity()) {
            if (total > limit)
                throw EOutOfResources::MemoCapacity();
            content.SetSize(total);
            content.Grow(std::min(total + std::max<std::size_t>(total / 2, 65536), ceiling));
        }
        const ssize_t n = ::read(fd.Get(), content.Data() + total, content.Capacity() - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EFOpenError(fileName, errno);
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
        if (total > limit)
            throw EOutOfResources::MemoCapacity();
    }
    content.SetSize(total);
    return content;
}

AnsiString ReadFileContent(const SystemString& fileName, std::size_t limit)
{
    return AnsiString(ReadFileBuffer(fileName, limit).View());
}
