#pragma once

// The old content of a file about to be written in place, kept whole until the new
// content is on disk: beside the file as "<name>.ovrestal-old-XXXXXX" where its folder
// allows, else under the same name in the user's local application data folder
// (%LOCALAPPDATA%\Ovrestal). Only the user who saves may open it: nobody who could not
// read the file can read the copy.

#include "ansistring.h"
#include "winio.h"

#include <string>

namespace fileio {

class OldCopy
{
public:
    // Copies the content of the open `file`, whose full path is `path`, and flushes the
    // copy. Throws EFCreateError (naming the copy) when no copy could be made, EWriteError
    // when none could be written whole; the file is untouched then.
    static OldCopy Keep(const std::wstring& path, HANDLE file);

    // Writes the kept content back over the file and, once that is on disk, removes the
    // copy. False when it could not: the copy stays.
    bool PutBack(HANDLE file);
    // Once the new content is on disk.
    void Remove();

private:
    NewFile copy_;
};

} // namespace fileio
