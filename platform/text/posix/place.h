#pragma once

// Where a name puts its file: the folder that holds the entry and the entry's name
// there, symbolic links of the last component followed. Only links the kernel itself
// would follow for this user are followed (fs.protected_symlinks), and each step works
// from the folder opened before it, so nothing is looked up twice by name.

#include "ansistring.h"
#include "posixio.h"

#include <string>
#include <sys/stat.h>

namespace fileio {

struct Place
{
    FileDescriptor dir; // O_PATH
    std::string base;
    bool exists = false;
    struct stat status = {}; // of the entry, when it exists
    int error = 0;           // why there is no place: the folder is missing, a link refused
};

Place Locate(const SystemString& fileName);

// True when the entry is the file open as `fd`, whose status is `status`.
bool IsPlaceOf(const Place& place, const struct stat& status);

// True in a folder that matches names otherwise than byte for byte (exFAT, FAT and NTFS
// ignore case) when the file's own entry, the one the file system stored, is spelled
// otherwise than the name that found it: a rename would give the file the name's
// spelling.
bool SpelledOtherwise(const Place& place);

} // namespace fileio
