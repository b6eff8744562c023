#pragma once

// Writing over the old content of a file, for what a rename cannot replace.

#include "fileio.h"

namespace fileio {

// Writes the source over the file open as `fd`. Throws EWriteError when not every
// byte could be written.
void WriteInPlace(int fd, ByteSource& source, bool regular);

} // namespace fileio
