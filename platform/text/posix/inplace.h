#pragma once

// Writing over the old content of a file, for what a rename cannot replace.

#include "fileio.h"
#include "writetarget.h"

namespace fileio {

// Writes the source over the file open as `fd`, which `target` names. A regular file's
// old content is kept in a copy first (see OldCopy) and put back when the write fails.
// Throws EWriteError when not every byte could be written, EFCreateError when no copy
// could be made.
void WriteInPlace(const SystemString& fileName, const Target& target, int fd, ByteSource& source);

} // namespace fileio
