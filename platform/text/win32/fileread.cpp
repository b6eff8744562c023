// Reading a file whole, shared with readers only.
#include "exceptions.h"
#include "fileio.h"
#include "textfile.h"
#include "widepath.h"
#include "winio.h"

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace fileio;

namespace {

constexpr std::size_t ReadChunk = 16 << 20;

// What shows that a file changed: its size, and the times its content and its entry last
// changed.
struct FileState
{
    std::uint64_t size = 0;
    LONGLONG written = 0, changed = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(HANDLE file, const SystemString& fileName)
{
    LARGE_INTEGER size{};
    FILE_BASIC_INFO times{};
    if (!::GetFileSizeEx(file, &size) ||
        !::GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times))
        throw EFOpenError(fileName, LastErrorText());
    return {static_cast<std::uint64_t>(size.QuadPart), times.LastWriteTime.QuadPart,
            times.ChangeTime.QuadPart};
}

// The file from where it stands to its end, of `size` bytes before the read.
ReadBuffer ReadToEnd(HANDLE file, const SystemString& fileName, std::uint64_t size,
                     std::size_t limit, ReadingRulesScan* scan)
{
    if (size > limit)
        throw EOutOfResources::MemoCapacity();

    // One byte more than the size: a read that fills it shows the file has grown.
    const std::size_t ceiling = limit < std::numeric_limits<std::size_t>::max() ? limit + 1 : limit;
    ReadBuffer content(std::min(static_cast<std::size_t>(size) + 1, ceiling));
    std::size_t total = 0;
    for (;;) {
        if (total == content.Capacity()) {
            if (total > limit)
                throw EOutOfResources::MemoCapacity();
            content.Grow(std::min(total + std::max<std::size_t>(total / 2, 65536), ceiling));
        }
        const auto part = static_cast<DWORD>(std::min(content.Capacity() - total, ReadChunk));
        DWORD read = 0;
        if (!::ReadFile(file, content.Data() + total, part, &read, nullptr))
            throw EFOpenError(fileName, LastErrorText());
        if (read == 0)
            break;
        if (scan) {
            scan->Add({content.Data() + total, read});
            if (scan->TextSize() > limit)
                throw EOutOfResources::MemoCapacity();
        }
        total += read;
        content.SetSize(total);
        if (total > limit)
            throw EOutOfResources::MemoCapacity();
    }
    return content;
}

} // namespace

bool FileExists(const SystemString& fileName)
{
    const std::optional<std::wstring> path = SystemPath(fileName);
    if (!path || path->empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(path->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

ReadBuffer ReadFileBuffer(const SystemString& fileName, std::size_t limit, ReadingRulesScan* scan)
{
    const std::optional<std::wstring> path = SystemPath(fileName);
    if (!path)
        throw EFOpenError(fileName, SysErrorMessage(ERROR_NO_UNICODE_TRANSLATION));
    // Others may read the file while it is read, not write it: a file another program
    // holds open for writing is refused with a sharing violation.
    const Handle file(::CreateFileW(path->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        throw EFOpenError(fileName, LastErrorText());
    // A console, pipe or device would block or never end.
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK)
        throw EFOpenError(fileName, NotRegularReason);
    return ReadUnchanged(fileName, [&]() -> std::optional<ReadBuffer> {
        const FileState before = StateOf(file.Get(), fileName);
        if (!::SetFilePointerEx(file.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN))
            throw EFOpenError(fileName, LastErrorText());
        if (scan)
            *scan = ReadingRulesScan();
        ReadBuffer content = ReadToEnd(file.Get(), fileName, before.size, limit, scan);
        if (content.Size() < before.size || !(StateOf(file.Get(), fileName) == before))
            return std::nullopt;
        return content;
    });
}
