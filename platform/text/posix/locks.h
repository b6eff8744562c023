#pragma once

// The locks a reader or writer takes, of both kinds programs use: flock, and a POSIX
// record lock (as an open-file-description lock, so that it belongs to this open file
// and not to the whole process). Either kind another program holds is seen.

namespace fileio {

// A shared lock for reading or an exclusive one for writing, held until the file is
// closed. False when another holder's lock conflicts; a file system without locks (or
// a file that takes none, as a pipe) is no conflict.
bool LockFile(int fd, bool exclusive);

} // namespace fileio
