#pragma once

// Writing over the old content of a file, for what a rename cannot replace.

#include "fileio.h"

#include <string>
#include <sys/stat.h>

namespace fileio {

// Writes the source over the regular file open as `fd` (whose status is `status`), named
// `fileName`. Its old content is kept in a copy first (see OldCopy): beside
// it in `dir` (O_PATH, -1 when its folder is not known) as `base`'s copy, else in the
// cache; it is put back when the write fails, and the copy goes either way. Throws
// EWriteError when not every byte could be written, EFCreateError when no copy could
// be made.
void WriteInPlace(const SystemString& fileName, int dir, const std::string& base, int fd,
                  const struct stat& status, ByteSource& source);

} // namespace fileio
