#pragma once

// Who may read and write a file: its owner, group, mode, access control list and
// extended attributes. A file that replaces another must carry all of it unchanged.

#include <sys/stat.h>

namespace fileio {

// Gives the file open as `to` the identity of the file open as `from` (whose status is
// `fromStatus`). False when any part of it cannot be given exactly: a rename must not
// put such a file in the old one's place.
bool GiveIdentity(int from, const struct stat& fromStatus, int to);

} // namespace fileio
