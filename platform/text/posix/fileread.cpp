// Reading a file whole, under a shared lock.
#include "exceptions.h"
#include "fileio.h"
#include "locks.h"
#include "posixio.h"
#include "textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using fileio::FileDescriptor;
using fileio::LockedReason;
using fileio::NotRegularReason;

namespace {

// What one read asks for: small enough that the bytes just read are still in the
// processor's cache when the reading rules look at them.
constexpr std::size_t ReadPiece = std::size_t{1} << 20;

// Fresh memory costs a page fault and the zeroing of its page for every 4 KiB, most of
// what reading a large file took (huge pages were slower still on machines that hand
// freed memory back to their host). For a large file a second thread makes the pages
// of the buffer's upper half while this one reads into the lower half: the two run on
// two cores, and the read then only copies into the upper half.
constexpr std::size_t PrefaultFrom = std::size_t{64} << 20;

class UpperHalfPrefault
{
public:
    UpperHalfPrefault(char* bytes, std::size_t size)
    {
#ifdef MADV_POPULATE_WRITE
        if (size < PrefaultFrom)
            return;
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto start =
            (reinterpret_cast<std::uintptr_t>(bytes) + size / 2 + page - 1) & ~(page - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(page - 1);
        // Only a head start: where it fails or no thread can be had, the read makes the
        // pages as it goes.
        try {
            thread_ = std::jthread([start, end] {
                ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
            });
        } catch (const std::system_error&) {
        }
#else
        (void)bytes;
        (void)size;
#endif
    }

private:
    std::jthread thread_; // joined before the buffer may go
};

// The file from where it stands to its end, `status` its state before.
ReadBuffer ReadToEnd(int fd, const SystemString& fileName, const struct stat& status,
                     std::size_t limit, ReadingRulesScan* scan)
{
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
        throw EOutOfResources::MemoCapacity();

    // One byte more than the size: a read that fills it shows the file has grown.
    const std::size_t ceiling = limit < std::numeric_limits<std::size_t>::max() ? limit + 1 : limit;
    ReadBuffer content(std::min(static_cast<std::size_t>(status.st_size) + 1, ceiling));
    std::optional<UpperHalfPrefault> prefault(std::in_place, content.Data(), content.Capacity());
    std::size_t total = 0;
    for (;;) {
        if (total == content.Capacity()) {
            if (total > limit)
                throw EOutOfResources::MemoCapacity();
            prefault.reset();
            content.SetSize(total);
            content.Grow(std::min(total + std::max<std::size_t>(total / 2, 65536), ceiling));
        }
        const ssize_t n =
            ::read(fd, content.Data() + total, std::min(content.Capacity() - total, ReadPiece));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EFOpenError(fileName, errno);
        }
        if (n == 0)
            break;
        if (scan) {
            scan->Add({content.Data() + total, static_cast<std::size_t>(n)});
            if (scan->TextSize() > limit)
                throw EOutOfResources::MemoCapacity();
        }
        total += static_cast<std::size_t>(n);
        if (total > limit)
            throw EOutOfResources::MemoCapacity();
    }
    content.SetSize(total);
    return content;
}

// What shows that a file changed: its size, and the times its content and its inode last
// changed (a write of the same size changes both).
bool SameState(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

bool FileExists(const SystemString& fileName)
{
    struct stat status = {};
    return ::stat(fileName.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

ReadBuffer ReadFileBuffer(const SystemString& fileName, std::size_t limit, ReadingRulesScan* scan)
{
    // O_NONBLOCK: opening a FIFO with no writer must not hang.
    const FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        throw EFOpenError(fileName, errno);
    struct stat status = {};
    if (::fstat(fd.Get(), &status) != 0)
        throw EFOpenError(fileName, errno);
    if (S_ISDIR(status.st_mode))
        throw EFOpenError(fileName, EISDIR);
    if (!S_ISREG(status.st_mode))
        throw EFOpenError(fileName, NotRegularReason);
    // Where the file system has no locks the file is read all the same.
    if (!fileio::LockFile(fd.Get(), false))
        throw EFOpenError(fileName, LockedReason, EWOULDBLOCK);
    return fileio::ReadUnchanged(fileName, [&]() -> std::optional<ReadBuffer> {
        struct stat before = {};
        if (::fstat(fd.Get(), &before) != 0 || ::lseek(fd.Get(), 0, SEEK_SET) != 0)
            throw EFOpenError(fileName, errno);
        if (scan)
            *scan = ReadingRulesScan();
        ReadBuffer content = ReadToEnd(fd.Get(), fileName, before, limit, scan);
        struct stat after = {};
        if (::fstat(fd.Get(), &after) != 0)
            throw EFOpenError(fileName, errno);
        if (content.Size() < static_cast<std::uintmax_t>(before.st_size) ||
            !SameState(before, after))
            return std::nullopt;
        return content;
    });
}
