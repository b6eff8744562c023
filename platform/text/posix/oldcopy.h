#pragma once

// The old content of a file about to be written in place, kept whole until the new
// content is on disk: beside the file as "<name>.ovrestal-old-XXXXXX" where its folder
// allows, else under the same name in the user's cache folder
// ($XDG_CACHE_HOME/ovrestal or ~/.cache/ovrestal). It belongs to who saves, and only
// they may read it (mode 0600): nobody who could not read the file can read the copy.

#include "ansistring.h"
#include "posixio.h"

#include <string>
#include <sys/stat.h>

namespace fileio {

class OldCopy
{
public:
    // Copies the content of the file open as `fd`, whose path is `path`, and syncs the
    // copy. Throws EWriteError when no copy could be written whole, EFCreateError when
    // none could be made; the file is untouched then.
    static OldCopy Keep(const SystemString& fileName, const std::string& path, int fd,
                        const struct stat& status);

    // Writes the kept content back over the file and, once that is on disk, removes the
    // copy. False when it could not: the copy stays.
    bool PutBack(int fd);
    // Once the new content is on disk.
    void Remove();

private:
    FileDescriptor dir_;
    FileDescriptor copy_;
    std::string name_; // empty when there was nothing to keep
};

} // namespace fileio
