/*
 * Moves file content in bounded pieces and handles the short life of temporary files. A ByteSource
 * is pulled piece by piece through WriteAll, and Overwrite puts reserving, cutting and flushing
 * around that. FileContent turns an open file into such a source, which is how an old copy is both
 * made and put back. Most failures come back as false; FileContent throws EWriteError instead, so
 * callers must handle both.
 */
#include "winio.h"

#include "exceptions.h"

#include <algorithm>
#include <random>

namespace fileio {

namespace {

// One WriteFile or ReadFile call takes a DWORD count: large pieces go in parts.
constexpr std::size_t IoChunk = 16 << 20;

} // namespace

SystemString LastErrorText()
{
    return SysErrorMessage(static_cast<int>(::GetLastError()));
}

bool Flush(HANDLE file)
{
    return ::FlushFileBuffers(file) != 0;
}

bool FlushFolder(const std::wstring& folder)
{
    // A folder can be opened as a handle only with FILE_FLAG_BACKUP_SEMANTICS.
    const Handle handle(::CreateFileW(folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle && Flush(handle.Get()))
        return true;
    const DWORD error = ::GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED;
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto part = static_cast<DWORD>(std::min(bytes.size(), IoChunk));
        DWORD written = 0;
        // A call may write less than asked, so the loop goes on from what went out: 40 MiB goes as
        // 16, 16 and 8. Success with zero bytes counts as failure, or the loop would never end.
        if (!::WriteFile(file, bytes.data(), part, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool WriteAll(HANDLE file, ByteSource& source, std::size_t& written)
{
    for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
        if (!WriteAll(file, piece))
            return false;
        written += piece.size();
    }
    return true;
}

bool Overwrite(HANDLE file, ByteSource& source)
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size))
        return false;
    LARGE_INTEGER wanted{};
    wanted.QuadPart = static_cast<LONGLONG>(source.Size());
    if (wanted.QuadPart > size.QuadPart &&
        (!::SetFilePointerEx(file, wanted, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)))
        return false;
    std::size_t written = 0;
    LARGE_INTEGER start{};
    LARGE_INTEGER end{};
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !WriteAll(file, source, written))
        return false;
    // Cut to the bytes really written, not to Size(): 10 bytes over an old 25 leave 10, with no
    // old tail.
    end.QuadPart = static_cast<LONGLONG>(written);
    return ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file) &&
           Flush(file);
}

// The handle is borrowed and its file pointer is rewound here, so a copy just written can be read
// back; nothing else may move the pointer between pieces.
FileContent::FileContent(HANDLE file) : file_(file)
{
    LARGE_INTEGER size{};
    LARGE_INTEGER start{};
    if (!::GetFileSizeEx(file, &size) || !::SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        throw EWriteError();
    size_ = static_cast<std::size_t>(size.QuadPart);
}

// The view points into buffer_ and holds until the next call. A file that shrank since
// construction throws rather than ending early.
std::string_view FileContent::Next()
{
    if (offset_ >= size_)
        return {};
    buffer_.resize(std::min(size_ - offset_, IoChunk));
    DWORD read = 0;
    if (!::ReadFile(file_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &read, nullptr) ||
        read == 0)
        throw EWriteError();
    offset_ += read;
    return std::string_view(buffer_.data(), read);
}

std::wstring RandomSuffix()
{
    static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device device;
    // Both bounds are inclusive: the array has 53 elements with its terminating null, so 51 is the
    // index of the last letter.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(letters) - 2);
    std::wstring suffix(6, L'a');
    for (wchar_t& letter : suffix)
        letter = letters[pick(device)];
    return suffix;
}

void NewFile::Discard()
{
    // Decided before Close() clears the handle, and deleted after it, since an unshared open file
    // refuses deletion. A second call does nothing.
    const bool remove = handle && !keep;
    handle.Close();
    if (remove)
        ::DeleteFileW(path.c_str());
}

NewFile CreateNewFile(const std::wstring& folder, const std::wstring& base,
                      std::wstring_view ending)
{
    NewFile file;
    for (int tries = 0; tries < TemporaryNameAttempts; ++tries) {
        file.path = folder + base.substr(0, 200) + std::wstring(ending) + RandomSuffix();
        file.handle = Handle(::CreateFileW(file.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.handle || ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return file;
}

std::wstring FolderOf(const std::wstring& path)
{
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

} // namespace fileio
