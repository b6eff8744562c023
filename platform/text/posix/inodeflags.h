#pragma once

// The inode flags a user sets with chattr (no dump, no atime, no copy on write,
// compression, synchronous writes, ...). They belong to the file as much as its mode:
// a file that replaces another must carry them.

namespace fileio {

// Gives the new, still empty file `to` the flags of `from` (flags that only apply to
// data written afterwards, as no copy on write, take effect so) and takes away those
// it got from its folder that `from` lacks. False when they cannot be made the same.
bool GiveInodeFlags(int from, int to);

} // namespace fileio
