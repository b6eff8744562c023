#include "inplace.h"

#include "exceptions.h"
#include "oldcopy.h"
#include "posixio.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace fileio {

namespace {

// True on a file system that writes every change to new blocks (btrfs, ZFS, bcachefs),
// unless the file is marked to be overwritten where it lies (no copy on write).
bool WritesToNewBlocks(int fd)
{
    constexpr unsigned long ZfsMagic = 0x2FC12FC1, BcachefsMagic = 0xCA451A4E;
    struct statfs fileSystem = {};
    if (::fstatfs(fd, &fileSystem) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fileSystem.f_type);
    if (type != BTRFS_SUPER_MAGIC && type != ZfsMagic && type != BcachefsMagic)
        return false;
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags & FS_NOCOW_FL) == 0;
}

// Room for `size` bytes, as far as the file system can tell.
bool HasRoomFor(int fd, std::size_t size)
{
    struct statfs fileSystem = {};
    return ::fstatfs(fd, &fileSystem) != 0 ||
           static_cast<unsigned long long>(fileSystem.f_bavail) * fileSystem.f_bsize >= size;
}

// The content is overwritten first and cut afterwards, so blocks the file already has
// are reused; the room is reserved first, so a disk that fills half way is seen before
// anything is overwritten, where the file system can. `changed` counts the bytes that
// may differ from the old content now. 0, or the error number.
int Overwrite(int fd, ByteSource& source, const struct stat& before, std::size_t& changed)
{
    changed = 0;
    const std::size_t size = source.Size();
    // Where the new text takes new blocks and they are not there, the old text would
    // have no room to be put back either: nothing is written.
    if (WritesToNewBlocks(fd) && !HasRoomFor(fd, size))
        return ENOSPC;
    if (size > static_cast<std::size_t>(before.st_size) &&
        ::fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return errno;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return errno;
    // A write cut short may have changed the piece it was writing, whole.
    class Counted : public ByteSource
    {
    public:
        Counted(ByteSource& source, std::size_t& changed) : source_(source), changed_(changed) {}
        std::string_view Next() override
        {
            const std::string_view piece = source_.Next();
            changed_ += piece.size();
            return piece;
        }
        std::size_t Size() override { return source_.Size(); }

    private:
        ByteSource& source_;
        std::size_t& changed_;
    } counted(source, changed);
    std::size_t written = 0;
    if (!WriteAll(fd, counted, written) || ::ftruncate(fd, static_cast<off_t>(written)) != 0)
        return errno ? errno : EIO;
    return Flush(fd);
}

} // namespace

void WriteInPlace(const SystemString& fileName, int dir, const std::string& base, int fd,
                  const struct stat& status, ByteSource& source)
{
    OldCopy copy = OldCopy::Keep(fileName, dir, base, fd, status);
    // Where the old content cannot be put back its copy stays: the one whole old content.
    std::size_t changed = 0;
    int error = 0;
    try {
        error = Overwrite(fd, source, status, changed);
    } catch (...) {
        static_cast<void>(copy.PutBack(fd, changed));
        throw;
    }
    if (error != 0) {
        static_cast<void>(copy.PutBack(fd, changed));
        throw EWriteError(error);
    }
    copy.Remove();
}

} // namespace fileio
