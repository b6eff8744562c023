#pragma once

#include "ansistring.h"
#include "readbuffer.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

class ReadingRulesScan;

// True when something that is not a directory exists under the name (symbolic
// links followed).
bool FileExists(const SystemString& fileName);

// The whole content of a regular file, read under a shared lock (others may read it,
// not write it), into a buffer that is not zero-filled before the read; a file that changes
// while it is read is read again (fileio::ReadUnchanged). Throws EFOpenError when the file
// cannot be opened, is not a regular file or is locked for writing by another holder;
// EOutOfResources ("Text exceeds memo capacity") when it holds more than `limit` bytes,
// checked before reading. With a scan, the reading rules look at the bytes as they come,
// and the read is refused with the same EOutOfResources as soon as the text they make is
// larger than `limit` (a file of `limit` bytes with LF breaks, say), not once the whole
// file is in.
ReadBuffer ReadFileBuffer(const SystemString& fileName, std::size_t limit,
                          ReadingRulesScan* scan = nullptr);

namespace fileio {

// What a read that kept seeing the file change under it is refused with.
inline constexpr const char* ChangedReason = "The file changed while it was read";

// A whole read made again from the file's start as long as `readOnce` saw the file change
// under it (it gives nothing then: another size or time of change after the read than
// before it, or fewer bytes than its size), three times in all; then EFOpenError with
// ChangedReason. What is read is always one state of the file, never a mix of two.
ReadBuffer ReadUnchanged(const SystemString& fileName,
                         const std::function<std::optional<ReadBuffer>()>& readOnce);

} // namespace fileio

// The bytes of a file to be written, piece by piece, so that a large text need not be
// held a second time in full.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // The next piece; empty once every byte has been given.
    virtual std::string_view Next() = 0;
    // How many bytes the pieces hold together.
    virtual std::size_t Size() = 0;
};

// Writes `bytes` as the whole new content of the file, never destroying the old one:
// the bytes go to a new file beside it, are flushed, and replace it in one rename.
// Throws EFCreateError when the file cannot be created or opened for writing (the
// old file then is untouched), EWriteError ("Stream write error") when not every
// byte could be written (the old file is untouched unless it had to be written in
// place).
void WriteFileContent(const SystemString& fileName, std::string_view bytes);
void WriteFileContent(const SystemString& fileName, ByteSource& source);
