#pragma once

#include "fileio.h"

#include <string>
#include <windows.h>

namespace fileio {

// Writes the source over the open file `file` (full path `path`), behind a flushed copy
// of its old content that is removed once the new content is on disk. On a failure the
// old content is put back and EWriteError thrown. A device (not a disk file) is written
// as it stands.
void WriteInPlace(const std::wstring& path, HANDLE file, ByteSource& source);

} // namespace fileio
