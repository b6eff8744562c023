#pragma once

// The old content of a file about to be written in place, kept whole until the new
// content is on disk: beside the file as "<name>.ovrestal-old-XXXXXX" where its folder
// allows, else under the same name in the user's cache folder
// ($XDG_CACHE_HOME/ovrestal or ~/.cache/ovrestal). It belongs to who saves, and only
// they may read it (mode 0600): nobody who could not read the file can read the copy.
// Its extended attribute user.ovrestal.origin holds the full name of the file it
// came from, where the file system keeps such attributes. Cache folders made for it go
// with it.

#include "ansistring.h"
#include "posixio.h"

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fileio {

inline constexpr const char* OriginAttribute = "user.ovrestal.origin";

class OldCopy
{
public:
    // Copies the content of the file open as `fd`, whose folder is open as `dir` (O_PATH)
    // and whose entry there is `base`, and syncs the copy; `origin` is the file's full
    // name. Throws EFCreateError naming the copy's place and the reason when no copy
    // could be made; the file is untouched then.
    static OldCopy Keep(const std::string& origin, int dir, const std::string& base, int fd,
                        const struct stat& status);

    // Writes the kept content back over the first `changed` bytes of the file, cuts it
    // to its old length and, once that is on disk, removes the copy. False when it could
    // not: the copy stays, the one whole old content.
    [[nodiscard]] bool PutBack(int fd, std::size_t changed);
    // Once the new content is on disk, or the file was never touched.
    void Remove();

private:
    FileDescriptor dir_;
    FileDescriptor copy_;
    std::string name_;                     // empty when there was nothing to keep
    std::vector<std::string> madeFolders_; // for the copy, to go with it
};

} // namespace fileio
