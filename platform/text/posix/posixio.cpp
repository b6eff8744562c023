/*
 * Copying is a pull loop: the source WriteAll asks for pieces until an empty one ends it, and
 * hands each to the plain WriteAll, which retries until the piece is out. FileContent is such a
 * source and reads by its own offset, so the descriptor's position stays put. Read failures throw,
 * while write failures come back through errno.
 */
#include "posixio.h"

#include "exceptions.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace fileio {

FileContent::FileContent(int fd, std::size_t most) : fd_(fd)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        throw EWriteError(errno);
    fileSize_ = static_cast<std::size_t>(status.st_size);
    size_ = std::min(fileSize_, most);
}

std::string_view FileContent::Next()
{
    constexpr std::size_t Piece = std::size_t{1} << 20;
    if (static_cast<std::size_t>(offset_) >= size_)
        return {};
    // With 2.5 MiB to give, full reads yield pieces of 1, 1 and 0.5 MiB.
    buffer_.resize(std::min(Piece, size_ - static_cast<std::size_t>(offset_)));
    ssize_t n;
    do
        n = ::pread(fd_, buffer_.data(), buffer_.size(), offset_);
    while (n < 0 && errno == EINTR);
    if (n <= 0) // cut short or unreadable: the copy would not be whole
        throw EWriteError(n < 0 ? errno : EIO);
    offset_ += n;
    // The view points into buffer_, so it holds only until the next call.
    return std::string_view(buffer_.data(), static_cast<std::size_t>(n));
}

int Flush(int fd)
{
    return ::fsync(fd) == 0 ? 0 : errno;
}

int FlushFolder(int dir)
{
    // fsync refuses an O_PATH descriptor, so the folder is opened again for reading.
    const FileDescriptor folder(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return errno;
    if (::fsync(folder.Get()) == 0)
        return 0;
    return errno == EINVAL || errno == EOPNOTSUPP ? 0 : errno;
}

bool WriteAll(int fd, std::string_view bytes)
{
    // Linux moves at most about 2 GiB in one call.
    constexpr std::size_t MaxChunk = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), MaxChunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // A write of 0 bytes sets no errno; without this the caller would report a stale
            // reason.
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool WriteAll(int fd, ByteSource& source, std::size_t& written)
{
    written = 0;
    for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
        if (!WriteAll(fd, piece))
            return false;
        written += piece.size();
    }
    return true;
}

PathParts SplitPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {{}, path};
    // Keeping the slash makes "/c" split into "/" and "c"; an empty folder would mean the current
    // one.
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

} // namespace fileio
