#pragma once

// What every file operation here shares: an owned handle, flushes, whole writes, a file's
// content as pieces, and the names of new files.

#include "fileio.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <windows.h>

namespace fileio {

class Handle
{
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }

    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// The system's text for the last error of this thread.
SystemString LastErrorText();

// The open file's content and attributes on disk; false when they may not be (a failed
// flush fails the write that relied on it).
bool Flush(HANDLE file);

// The folder's entries on disk (a name made or renamed in it), after a rename: false, with
// the error in GetLastError, when they may not be. True also where the system offers no such
// flush, whose renames go through to the disk by themselves (MOVEFILE_WRITE_THROUGH).
bool FlushFolder(const std::wstring& folder);

// False when not every byte could be written.
bool WriteAll(HANDLE file, std::string_view bytes);
// Every piece of the source; `written` counts the bytes that went out.
bool WriteAll(HANDLE file, ByteSource& source, std::size_t& written);

// The source as the whole new content of the open file, flushed. The room is reserved
// first, so a disk that fills half way is seen before anything is overwritten; the content
// is then overwritten and cut to its length.
bool Overwrite(HANDLE file, ByteSource& source);

// The content of an open file from its start, as pieces to write elsewhere. Throws
// EWriteError when a piece cannot be read.
class FileContent : public ByteSource
{
public:
    explicit FileContent(HANDLE file);
    std::string_view Next() override;
    std::size_t Size() override { return size_; }

private:
    HANDLE file_;
    std::size_t size_ = 0;
    std::size_t offset_ = 0;
    std::string buffer_;
};

// What a file that is not on a disk (a pipe, a device) is refused with.
inline constexpr const char* NotRegularReason = "Not a regular file";
// How many random names are tried before a new file is given up.
inline constexpr int TemporaryNameAttempts = 100;
// Six random letters, for the names of new files.
std::wstring RandomSuffix();

// A new file, made for reading and writing and shared with nobody; an invalid handle with
// the error in GetLastError when it cannot be made. It is deleted when closed unless kept.
struct NewFile
{
    Handle handle;
    std::wstring path;
    bool keep = false;

    NewFile() = default;
    NewFile(NewFile&&) = default;
    NewFile& operator=(NewFile&&) = default;
    ~NewFile() { Discard(); }
    void Discard();
};

// A new file "<folder><base><ending><six letters>"; ERROR_FILE_EXISTS is tried again.
NewFile CreateNewFile(const std::wstring& folder, const std::wstring& base,
                      std::wstring_view ending);

// The folder part of a full path, its last separator included.
std::wstring FolderOf(const std::wstring& path);

} // namespace fileio
