#pragma once

#include "fileio.h"

// A file's whole content as the program reads it (under its lock, within `limit`), as one
// string to compare.
inline AnsiString ReadFileContent(const SystemString& fileName, std::size_t limit)
{
    return AnsiString(ReadFileBuffer(fileName, limit).View());
}
