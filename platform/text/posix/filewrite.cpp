// Saving a file: open the old one as the kernel opens the name for this user, find its
// place (the folder and the entry), choose between a replace and a write in place,
// write, publish.
#include "exceptions.h"
#include "fileio.h"
#include "identity.h"
#include "inodeflags.h"
#include "inplace.h"
#include "locks.h"
#include "newfile.h"
#include "place.h"
#include "posixio.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace fileio;

namespace {

struct OldFile
{
    FileDescriptor fd; // empty: there is no old file
    struct stat status = {};
};

// The file under the name as the kernel opens it for this user, with its own rules for
// links, asking its permissions to read and write it (a rename would otherwise replace
// a file the user may not write, and a write in place first copies the old content).
// Only a regular file is written: anything else (a FIFO whose reader never reads, a
// device) is refused before it is opened. Its locks are held until the save ends.
OldFile OpenAndLock(const SystemString& fileName)
{
    OldFile old;
    const FileDescriptor path(::open(fileName.c_str(), O_PATH | O_CLOEXEC));
    if (!path) {
        if (errno != ENOENT)
            throw EFCreateError(fileName, errno);
        return old;
    }
    if (::fstat(path.Get(), &old.status) != 0)
        throw EFCreateError(fileName, errno);
    if (S_ISDIR(old.status.st_mode))
        throw EFCreateError(fileName, EISDIR);
    if (!S_ISREG(old.status.st_mode))
        throw EFCreateError(fileName, NotRegularReason, EINVAL);
    // The same file again, through its descriptor: the name is not looked up twice.
    constexpr int Access = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const std::string self = SelfLink(path.Get());
    old.fd = FileDescriptor(::open(self.c_str(), Access));
    if (!old.fd && errno == ENOENT) { // no /proc: by name, and only if it is the same file
        old.fd = FileDescriptor(::open(fileName.c_str(), Access));
        struct stat again = {};
        if (old.fd && (::fstat(old.fd.Get(), &again) != 0 || again.st_dev != old.status.st_dev ||
                       again.st_ino != old.status.st_ino))
            throw EFCreateError(fileName, EAGAIN);
    }
    if (!old.fd)
        throw EFCreateError(fileName, errno);
    if (::fstat(old.fd.Get(), &old.status) != 0)
        throw EFCreateError(fileName, errno);
    if (!LockFile(old.fd.Get(), true))
        throw EFCreateError(fileName, LockedReason, EWOULDBLOCK);
    // Opened without waiting (a name swapped for a FIFO meanwhile is then refused as
    // another file); written as any file is.
    const int flags = ::fcntl(old.fd.Get(), F_GETFL);
    if (flags != -1)
        ::fcntl(old.fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return old;
}

// A file mounted over its name (as containers get theirs): no rename may take its place.
bool IsMountPoint(int fd)
{
    struct statx status = {};
    return ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, 0, &status) == 0 &&
           (status.stx_attributes_mask & status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

bool IsNoPermission(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// The new file beside the old one, carrying the old one's identity and inode flags.
// None where a rename would change what the name stands for or who may use it: a file
// with several names, a file whose place is not the one the kernel
// opened (a /proc link, a name changed meanwhile), a mount point, an entry spelled otherwise in a
// folder that ignores case, an identity that cannot be given exactly, a folder that
// takes no new file while the old one may be written.
std::optional<NewFile> ChooseReplacement(const SystemString& fileName, const Place& place,
                                         const OldFile& old)
{
    if (old.fd && (old.status.st_nlink > 1 || !IsPlaceOf(place, old.status) ||
                   IsMountPoint(old.fd.Get()) || SpelledOtherwise(place)))
        return std::nullopt;
    NewFile file = CreateNewFile(place.dir.Get(), place.base);
    if (!file.fd) {
        if (old.fd && IsNoPermission(file.error))
            return std::nullopt;
        throw EFCreateError(fileName, file.error);
    }
    if (old.fd && (!GiveIdentity(old.fd.Get(), old.status, file.fd.Get()) ||
                   !GiveInodeFlags(old.fd.Get(), file.fd.Get())))
        return std::nullopt;
    return file;
}

void Write(int fd, ByteSource& source)
{
    std::size_t written = 0;
    if (!WriteAll(fd, source, written))
        throw EWriteError(errno);
}

// The text already written to the new file goes in place from there; the new file's
// temporary name goes at once (taken back first: a sticky folder lets only a file's
// owner remove it).
void WriteInPlaceFrom(NewFile& file, const SystemString& fileName, int dir, const std::string& base,
                      const OldFile& old)
{
    [[maybe_unused]] const int ignored = ::fchown(file.fd.Get(), ::geteuid(), ::getegid());
    file.name.Remove();
    FileContent written(file.fd.Get());
    WriteInPlace(fileName, dir, base, old.fd.Get(), old.status, written);
}

} // namespace

void WriteFileContent(const SystemString& fileName, ByteSource& source)
{
    if (fileName.empty())
        throw EFCreateError(fileName, ENOENT);
    // A name ending in '/' names a folder: the kernel's own answer for it ("Not a
    // directory" for a file there, what creating it says where there is nothing).
    if (fileName.ends_with('/')) {
        const FileDescriptor named(::open(fileName.c_str(), O_PATH | O_CLOEXEC));
        throw EFCreateError(fileName, !named && errno != ENOENT ? errno : EISDIR);
    }
    OldFile old;
    Place place;
    // A file made under the name between the two looks is opened in the next round.
    for (int round = 0; round < 3 && (round == 0 || (!old.fd && place.exists)); ++round) {
        old = OpenAndLock(fileName);
        place = Locate(fileName);
    }
    if (!old.fd && (place.error != 0 || place.exists))
        throw EFCreateError(fileName, place.error != 0 ? place.error : EEXIST);
    const bool placeKnown = !old.fd || IsPlaceOf(place, old.status);
    const std::string base = placeKnown ? place.base : SplitPath(fileName).base;
    const int dir = placeKnown ? place.dir.Get() : -1;

    std::optional<NewFile> file = ChooseReplacement(fileName, place, old);
    if (!file) {
        WriteInPlace(fileName, dir, base, old.fd.Get(), old.status, source);
        return;
    }
    Write(file->fd.Get(), source);
    // The write took away what the kernel takes from a file written to (the set-user-ID
    // and set-group-ID bits, a file capability): given again now the text is in, and
    // checked.
    if (old.fd && !GiveIdentity(old.fd.Get(), old.status, file->fd.Get())) {
        WriteInPlaceFrom(*file, fileName, dir, base, old);
        return;
    }
    // Its text and identity on disk before it takes the name.
    if (const int error = Flush(file->fd.Get()); error != 0)
        throw EWriteError(error);
    // A new file gets its name by a link, which leaves no temporary name behind; a file
    // another program made under it meanwhile is replaced, as any old file is.
    int error = Publish(*file, dir, base, base, bool(old.fd));
    if (!old.fd && error == EEXIST)
        error = Publish(*file, dir, base, base, true);
    if (error == 0) {
        // The rename is done and cannot be taken back: a folder not on disk is told.
        if (const int unflushed = FlushFolder(dir); unflushed != 0)
            throw EFolderFlushError(fileName, unflushed);
        return;
    }
    if (!old.fd || (error != EPERM && error != EBUSY && error != EXDEV))
        throw EFCreateError(fileName, error);
    // The kernel refuses to rename onto the name (a sticky folder, a mount point).
    WriteInPlaceFrom(*file, fileName, dir, base, old);
}
