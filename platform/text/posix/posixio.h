#pragma once

// What every file operation here shares: an owned file descriptor, flushes, whole writes,
// the parts of a path.

#include "fileio.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace fileio {

inline constexpr const char* LockedReason = "The file is locked by another program";
// What a file that is not a regular file (FIFO, device, socket) is refused with.
inline constexpr const char* NotRegularReason = "Not a regular file";

class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

// The content of an open file from its start (its first `most` bytes at most), as
// pieces to write elsewhere. Throws EWriteError when a piece cannot be read.
class FileContent : public ByteSource
{
public:
    explicit FileContent(int fd, std::size_t most = static_cast<std::size_t>(-1));
    std::string_view Next() override;
    std::size_t Size() override { return size_; }
    // The whole file's, whatever is given of it.
    std::size_t FileSize() const { return fileSize_; }

private:
    int fd_;
    std::size_t fileSize_ = 0;
    std::size_t size_ = 0;
    off_t offset_ = 0;
    std::string buffer_;
};

// The open file's content and attributes on disk: 0, or the error number. The kernel may
// drop what a failed flush did not write (a later flush then succeeds without it), so a
// failed flush fails the write that relied on it and is never tried again.
int Flush(int fd);
// The folder's entries on disk (a name made, renamed or removed in it), the folder open as
// `dir` (O_PATH will do): 0, or the error number. 0 also where the file system offers no
// such flush.
int FlushFolder(int dir);

// False when not every byte could be written; errno says why.
bool WriteAll(int fd, std::string_view bytes);
// Every piece of the source; `written` counts the bytes that went out.
bool WriteAll(int fd, ByteSource& source, std::size_t& written);

// "/a/b/c" is "/a/b/" and "c"; "c" is "" and "c"; "/a/" is "/a/" and "".
struct PathParts
{
    std::string folder; // with its trailing slash; empty for a bare name
    std::string base;
};
PathParts SplitPath(const std::string& path);

// The name under /proc that leads to the open file `fd` itself, whatever its name.
inline std::string SelfLink(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The folder as a name to open: "." for the empty one.
inline const char* FolderName(const std::string& folder)
{
    return folder.empty() ? "." : folder.c_str();
}

} // namespace fileio
