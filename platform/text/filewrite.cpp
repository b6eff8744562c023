// Saving a file: the strategy. Each step lives in a file of its own.
#include "exceptions.h"
#include "fileio.h"
#include "inplace.h"
#include "newfile.h"
#include "posixio.h"
#include "writetarget.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace fileio;

namespace {

bool IsNoPermission(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Opening the old file for writing asks its own permissions: a rename would otherwise
// replace a file the user may not write. The lock is held until the save ends. An
// empty descriptor: there is no old file.
FileDescriptor OpenAndLock(const AnsiString& fileName, Target& target)
{
    if (!target.exists)
        return {};
    FileDescriptor old(
        ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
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

// A rename would split a file with several names, and cannot put a FIFO or device.
bool MustWriteInPlace(const Target& target)
{
    return target.exists && (!S_ISREG(target.status.st_mode) || target.status.st_nlink > 1);
}

// The new file under the old one's name, in one rename; the rename itself should
// survive a crash, though the file is saved either way.
void Publish(const AnsiString& fileName, NewFile& file, int dirFd, const std::string& base,
             const std::string& folder)
{
    if (file.name.Name().empty())
        file.name = LinkUnnamed(fileName, file.fd.Get(), dirFd, base);
    if (::renameat(dirFd, file.name.Name().c_str(), dirFd, base.c_str()) != 0)
        throw EFCreateError(fileName, SysErrorMessage(errno));
    file.name.Keep();
    const FileDescriptor syncDir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (syncDir)
        ::fsync(syncDir.Get());
}

} // namespace

void WriteFileContent(const AnsiString& fileName, ByteSource& source)
{
    Target target = ResolveTarget(fileName);
    if (target.exists && S_ISDIR(target.status.st_mode))
        throw EFCreateError(fileName, SysErrorMessage(EISDIR));
    const std::string folder = FolderPrefix(target.path);
    const std::string base = target.path.substr(folder.size());
    if (base.empty())
        throw EFCreateError(fileName, SysErrorMessage(EISDIR));

    const FileDescriptor old = OpenAndLock(fileName, target);
    if (MustWriteInPlace(target)) {
        WriteInPlace(old.Get(), source, S_ISREG(target.status.st_mode));
        return;
    }

    const FileDescriptor dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        throw EFCreateError(fileName, SysErrorMessage(errno));
    NewFile file = CreateNewFile(dir.Get(), base);
    if (!file.fd) {
        // A folder we may not create in: the file itself may still be writable.
        if (target.exists && IsNoPermission(file.error)) {
            WriteInPlace(old.Get(), source, true);
            return;
        }
        throw EFCreateError(fileName, SysErrorMessage(file.error));
    }
    if (target.exists) {
        // The owner first: changing it may clear the set-user-ID bits.
        [[maybe_unused]] const int ignored =
            ::fchown(file.fd.Get(), target.status.st_uid, target.status.st_gid);
        if (::fchmod(file.fd.Get(), target.status.st_mode & 07777) != 0)
            throw EFCreateError(fileName, SysErrorMessage(errno));
    }
    std::size_t written = 0;
    if (!WriteAll(file.fd.Get(), source, written) || ::fsync(file.fd.Get()) != 0)
        throw EWriteError();
    Publish(fileName, file, dir.Get(), base, folder);
}

void WriteFileContent(const AnsiString& fileName, std::string_view bytes)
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
