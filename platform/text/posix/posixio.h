#pragma once

// What every file operation here shares: an owned file descriptor and whole writes.

#include "fileio.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace fileio {

inline constexpr const char* LockedReason = "The file is locked by another program";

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

// The content of an open file from its start, as pieces to write elsewhere. Throws
// EWriteError when a piece cannot be read.
class FileContent : public ByteSource
{
public:
    explicit FileContent(int fd);
    std::string_view Next() override;
    std::size_t Size() override { return size_; }

private:
    int fd_;
    std::size_t size_ = 0;
    off_t offset_ = 0;
    std::string buffer_;
};

// False when not every byte could be written.
bool WriteAll(int fd, std::string_view bytes);
// Every piece of the source; `written` counts the bytes that went out.
bool WriteAll(int fd, ByteSource& source, std::size_t& written);

} // namespace fileio
