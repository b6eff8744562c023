#include "inodeflags.h"

#include <cerrno>
#include <linux/fs.h>
#include <sys/ioctl.h>

namespace fileio {

namespace {

// What chattr sets on a file and a file's content obeys. Not here: what the file
// system keeps by itself (extents, inline data, encryption, verity), what only a
// folder means, and append-only and immutable, which let no save open the file.
constexpr unsigned KeptFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                               FS_NOATIME_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL |
                               FS_NOCOMP_FL | FS_DAX_FL;

// The flags, or 0 where the file system has none.
bool Flags(int fd, unsigned& flags)
{
    int value = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &value) != 0) {
        flags = 0;
        return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL;
    }
    flags = static_cast<unsigned>(value);
    return true;
}

} // namespace

bool GiveInodeFlags(int from, int to)
{
    unsigned wanted = 0, given = 0;
    if (!Flags(from, wanted) || !Flags(to, given))
        return false;
    if ((wanted & KeptFlags) == (given & KeptFlags))
        return true;
    int value = static_cast<int>((given & ~KeptFlags) | (wanted & KeptFlags));
    if (::ioctl(to, FS_IOC_SETFLAGS, &value) != 0)
        return false;
    return Flags(to, given) && (given & KeptFlags) == (wanted & KeptFlags);
}

} // namespace fileio
