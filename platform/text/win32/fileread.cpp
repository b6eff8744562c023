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
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size))
        throw EFOpenError(fileName, LastErrorText());
    if (static_cast<std::uint64_t>(size.QuadPart) > limit)
        throw EOutOfResources::MemoCapacity();

    // One byte more than the size: a read that fills it shows the file has grown.
    const std::size_t ceiling = limit < std::numeric_limits<std::size_t>::max() ? limit + 1 : limit;
    ReadBuffer content(std::min(static_cast<std::size_t>(size.QuadPart) + 1, ceiling));
    std::size_t total = 0;
    for (;;) {
        if (total == content.Capacity()) {
            if (total > limit)
                throw EOutOfResources::MemoCapacity();
            content.Grow(std::min(total + std::max<std::size_t>(total / 2, 65536), ceiling));
        }
        const auto part = static_cast<DWORD>(std::min(content.Capacity() - total, ReadChunk));
        DWORD read = 0;
        if (!::ReadFile(file.Get(), content.Data() + total, part, &read, nullptr))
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
