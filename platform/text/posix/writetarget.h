#pragma once

// Which file a save writes: the name as typed, its symbolic links followed.

#include "ansistring.h"

#include <string>
#include <sys/stat.h>

namespace fileio {

struct Target
{
    std::string path; // the name to replace, every symbolic link resolved
    bool exists = false;
    // Reached through a link of /proc to an open file whose name is not what the link
    // shows (a deleted file, a pipe): only the link itself leads to it.
    bool magic = false;
    struct stat status
    {};
};

// Follows the symbolic links of the last component so that the file they lead to is
// replaced and the links themselves stay. Throws EFCreateError for a loop or a link
// that cannot be read.
Target ResolveTarget(const SystemString& fileName);

// The folder part of a path with its trailing slash, or "" for a bare name.
std::string FolderPrefix(const std::string& path);

} // namespace fileio
