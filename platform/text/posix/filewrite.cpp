// Saving a file, in five steps: resolve the name, open and lock the old file, choose
// between a replace and a write in place, write, publish.
#include "exceptions.h"
#include "fileio.h"
#include "identity.h"
#include "inplace.h"
#include "newfile.h"
#include "posixio.h"
#include "writetarget.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace fileio;

namespace {

Target Resolve(const SystemString& fileName)
{
    Target target = ResolveTarget(fileName);
    if ((target.exists && S_ISDIR(target.status.st_mode)) || target.path.ends_with('/'))
        throw EFCreateError(fileName, SysErrorMessage(EISDIR));
    return target;
}

// Opening the old file asks its own permissions, reading and writing: a rename would
// otherwise replace a file the user may not write, and a write in place first copies
// the old content. The lock is held until the save ends. An empty descriptor: there is
// no old file.
FileDescriptor OpenAndLock(const SystemString& fileName, Target& target)
{
    if (!target.exists)
        return {};
    const int access = S_ISREG(target.status.st_mode) ? O_RDWR : O_WRONLY;
    FileDescriptor old(::open(target.path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                                       (target.magic ? 0 : O_NOFOLLOW)));
    if (!old) {
        if (errno != ENOENT)
            throw EFCreateError(fileName, SysErrorMessage(errno));
        target.exists = false;
        return old;
    }
    if (::fstat(old.Get(), &target.status) != 0)
        throw EFCreateError(fileName, SysErrorMessage(errno));
    if (::flock(old.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw EFCreateError(fileName, LockedReason);
    // Writes in place should wait for a FIFO's reader like any other writer.
    const int flags = ::fcntl(old.Get(), F_GETFL);
    if (flags != -1)
        ::fcntl(old.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return old;
}

struct Replacement
{
    FileDescriptor dir;
    std::string folder;
    std::string base;
    NewFile file;
};

bool IsNoPermission(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// The new file beside the old one, carrying the old one's identity. None where a rename
// would change what the name stands for or who may use it: a file with several names,
// a FIFO or device, a file only a /proc link leads to, an identity that cannot be given
// exactly, a folder that takes no new file while the old one may be written.
std::optional<Replacement> ChooseReplacement(const SystemString& fileName, const Target& target,
                                             int old)
{
    if (target.exists &&
        (!S_ISREG(target.status.st_mode) || target.status.st_nlink > 1 || target.magic))
        return std::nullopt;
    Replacement replacement;
    replacement.folder = FolderPrefix(target.path);
    replacement.base = target.path.substr(replacement.folder.size());
    const char* folder = replacement.folder.empty() ? "." : replacement.folder.c_str();
    replacement.dir = FileDescriptor(::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!replacement.dir)
        throw EFCreateError(fileName, SysErrorMessage(errno));
    replacement.file = CreateNewFile(replacement.dir.Get(), replacement.base);
    if (!replacement.file.fd) {
        if (target.exists && IsNoPermission(replacement.file.error))
            return std::nullopt;
        throw EFCreateError(fileName, SysErrorMessage(replacement.file.error));
    }
    if (target.exists && !GiveIdentity(old, target.status, replacement.file.fd.Get()))
        return std::nullopt;
    return replacement;
}

void Write(int fd, ByteSource& source)
{
    std::size_t written = 0;
    if (!WriteAll(fd, source, written) || ::fsync(fd) != 0)
        throw EWriteError();
}

// The new file under the old one's name, in one rename; the rename itself should
// survive a crash, though the file is saved either way. False where the kernel refuses
// to rename onto the name (a sticky folder, a mount point): nothing has changed then.
bool Publish(const SystemString& fileName, Replacement& replacement)
{
    NewFile& file = replacement.file;
    const int dir = replacement.dir.Get();
    if (file.name.Name().empty())
        file.name = LinkUnnamed(fileName, file.fd.Get(), dir, replacement.base);
    if (::renameat(dir, file.name.Name().c_str(), dir, replacement.base.c_str()) != 0) {
        if (errno == EPERM || errno == EBUSY || errno == EXDEV) {
            // A sticky folder lets only a file's owner remove it: the new file, given
            // the old one's owner already, is taken back so its temporary name can go.
            [[maybe_unused]] const int ignored = ::fchown(file.fd.Get(), ::geteuid(), ::getegid());
            return false;
        }
        throw EFCreateError(fileName, SysErrorMessage(errno));
    }
    file.name.Keep();
    const char* folder = replacement.folder.empty() ? "." : replacement.folder.c_str();
    const FileDescriptor syncDir(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (syncDir)
        ::fsync(syncDir.Get());
    return true;
}

} // namespace

void WriteFileContent(const SystemString& fileName, ByteSource& source)
{
    Target target = Resolve(fileName);
    const FileDescriptor old = OpenAndLock(fileName, target);
    std::optional<Replacement> replacement = ChooseReplacement(fileName, target, old.Get());
    if (!replacement) {
        WriteInPlace(fileName, target, old.Get(), source);
        return;
    }
    Write(replacement->file.fd.Get(), source);
    if (!Publish(fileName, *replacement)) {
        // The text is on disk already, in the new file: it goes in place from there.
        FileContent written(replacement->file.fd.Get());
        WriteInPlace(fileName, target, old.Get(), written);
    }
}

void WriteFileContent(const SystemString& fileName, std::string_view bytes)
{
    class OnePiece : public ByteSource
    {
    public:
        explicit OnePiece(std::string_view bytes) : bytes_(bytes), size_(bytes.size()) {}
        std::string_view Next() override { return std::exchange(bytes_, {}); }
        std::size_t Size() override { return size_; }

    private:
        std::string_view bytes_;
        std::size_t size_;
    } source(bytes);
    WriteFileContent(fileName, source);
}
