#include "fileio.h"

#include "exceptions.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr const char* LockedReason = "The file is locked by another program";
constexpr const char* NotRegularReason = "Not a regular file";

// As many symbolic links as the kernel follows in one path.
constexpr int MaxLinkHops = 40;

class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

// A name made in a folder for the new content; removed again unless it was renamed
// into place.
class TemporaryName
{
public:
    TemporaryName() = default;
    TemporaryName(int dirFd, std::string name) : dirFd_(dirFd), name_(std::move(name)) {}
    TemporaryName(TemporaryName&& other) noexcept
        : dirFd_(other.dirFd_), name_(std::exchange(other.name_, {}))
    {}
    TemporaryName& operator=(TemporaryName&& other) noexcept
    {
        if (this != &other) {
            Remove();
            dirFd_ = other.dirFd_;
            name_ = std::exchange(other.name_, {});
        }
        return *this;
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() { Remove(); }

    const std::string& Name() const { return name_; }
    void Keep() { name_.clear(); }

private:
    void Remove()
    {
        if (!name_.empty())
            ::unlinkat(dirFd_, name_.c_str(), 0);
        name_.clear();
    }

    int dirFd_ = -1;
    std::string name_;
};

// Writing to a FIFO whose reader has gone raises SIGPIPE, which would end the
// program with the user's text unsaved: the write should fail with EPIPE instead.
class SigPipeBlocked
{
public:
    SigPipeBlocked()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    SigPipeBlocked(const SigPipeBlocked&) = delete;
    SigPipeBlocked& operator=(const SigPipeBlocked&) = delete;
    ~SigPipeBlocked()
    {
        sigset_t pending;
        if (!wasPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    sigset_t pipe_{};
    sigset_t previous_{};
    bool wasPending_ = false;
};

struct Target
{
    std::string path; // the name to replace, every symbolic link resolved
    bool exists = false;
    struct stat status
    {};
};

std::string ReadLink(const AnsiString& fileName, const std::string& link, off_t sizeHint)
{
    std::string target(static_cast<std::size_t>(std::max<off_t>(sizeHint, 64)) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
        if (n < 0)
            throw EFCreateError(fileName, SysErrorMessage(errno));
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            if (target.empty())
                throw EFCreateError(fileName, SysErrorMessage(ENOENT));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// The folder part of a path with its trailing slash, or "" for a bare name.
std::string FolderPrefix(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows the symbolic links of the last component so that the file they lead to is
// replaced and the links themselves stay.
Target ResolveTarget(const AnsiString& fileName)
{
    Target target;
    target.path = fileName;
    for (int hops = 0;; ++hops) {
        if (::lstat(target.path.c_str(), &target.status) != 0) {
            if (errno == ENOENT)
                return target;
            throw EFCreateError(fileName, SysErrorMessage(errno));
        }
        if (!S_ISLNK(target.status.st_mode)) {
            target.exists = true;
            return target;
        }
        if (hops == MaxLinkHops)
            throw EFCreateError(fileName, SysErrorMessage(ELOOP));
        std::string next = ReadLink(fileName, target.path, target.status.st_size);
        if (next.front() != '/')
            next.insert(0, FolderPrefix(target.path));
        target.path = std::move(next);
    }
}

bool WriteAll(int fd, std::string_view bytes)
{
    // Linux moves at most about 2 GiB in one call.
    constexpr std::size_t MaxChunk = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), MaxChunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Every piece of the source; `written` counts the bytes that went out.
bool WriteAll(int fd, ByteSource& source, std::size_t& written)
{
    written = 0;
    for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
        if (!WriteAll(fd, piece))
            return false;
        written += piece.size();
    }
    return true;
}

// For what cannot be replaced by a rename: a FIFO or device, a file with more than one
// name, a file in a folder we may not create in. The content is overwritten first and
// cut afterwards, so blocks the file already has are reused. Only a crash in the middle
// can still leave it half written.
void WriteInPlace(int fd, ByteSource& source, bool regular)
{
    std::size_t written = 0;
    if (!regular) {
        SigPipeBlocked noSigPipe;
        if (!WriteAll(fd, source, written))
            throw EWriteError();
        return;
    }
    // Reserve the room first: a disk that fills half way must not leave the old
    // content half overwritten.
    struct stat before
    {};
    const std::size_t size = source.Size();
    if (::fstat(fd, &before) == 0 && size > static_cast<std::size_t>(before.st_size) &&
        ::fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        [[maybe_unused]] const int ignored = ::ftruncate(fd, before.st_size);
        throw EWriteError();
    }
    if (!WriteAll(fd, source, written))
        throw EWriteError();
    if (::ftruncate(fd, static_cast<off_t>(written)) != 0 || ::fsync(fd) != 0)
        throw EWriteError();
}

std::string RandomSuffix()
{
    static constexpr char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                             (static_cast<std::uint64_t>(::getpid()) << 32);
        for (auto& byte : random) {
            byte = static_cast<unsigned char>(seed);
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            byte ^= static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string suffix;
    for (const unsigned char byte : random)
        suffix += Alphabet[byte % (sizeof Alphabet - 1)];
    return suffix;
}

// ".<name>.XXXXXX", short enough for any file system's name limit.
std::string TemporaryNameFor(const std::string& base)
{
    std::string name = ".";
    name.append(base, 0, 200);
    name += '.';
    name += RandomSuffix();
    return name;
}

constexpr int TemporaryNameAttempts = 100;

struct NewFile
{
    FileDescriptor fd;
    TemporaryName name; // empty for an unnamed O_TMPFILE
    int error = 0;
};

// A fresh file in the folder, unnamed where the file system can, else under a
// temporary name. The mode is 0666 less the umask, as for any new file.
NewFile CreateNewFile(int dirFd, const std::string& base)
{
    NewFile file;
    file.fd = FileDescriptor(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.fd)
        return file;
    file.error = errno;
    if (file.error != EOPNOTSUPP && file.error != EISDIR && file.error != EINVAL)
        return file;

    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        std::string name = TemporaryNameFor(base);
        const int fd = ::openat(dirFd, name.c_str(),
                                O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd = FileDescriptor(fd);
            file.name = TemporaryName(dirFd, std::move(name));
            file.error = 0;
            return file;
        }
        file.error = errno;
        if (file.error != EEXIST)
            return file;
    }
    return file;
}

// Gives the unnamed file a temporary name in the folder.
TemporaryName LinkUnnamed(const AnsiString& fileName, int fd, int dirFd, const std::string& base)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int error = EEXIST;
    for (int attempt = 0; attempt < TemporaryNameAttempts && error == EEXIST; ++attempt) {
        std::string name = TemporaryNameFor(base);
        int result = ::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW);
        if (result != 0 && errno == ENOENT) // no /proc: this way needs more privilege
            result = ::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH);
        if (result == 0)
            return TemporaryName(dirFd, std::move(name));
        error = errno;
    }
    throw EFCreateError(fileName, SysErrorMessage(error));
}

bool IsNoPermission(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

} // namespace

bool FileExists(const AnsiString& fileName)
{
    struct stat status
    {};
    return ::stat(fileName.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

AnsiString ReadFileContent(const AnsiString& fileName, std::size_t limit)
{
    // O_NONBLOCK: opening a FIFO with no writer must not hang.
    const FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        throw EFOpenError(fileName, SysErrorMessage(errno));
    struct stat status
    {};
    if (::fstat(fd.Get(), &status) != 0)
        throw EFOpenError(fileName, SysErrorMessage(errno));
    if (S_ISDIR(status.st_mode))
        throw EFOpenError(fileName, SysErrorMessage(EISDIR));
    if (!S_ISREG(status.st_mode))
        throw EFOpenError(fileName, NotRegularReason);
    // Where the file system has no locks the file is read all the same.
    if (::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw EFOpenError(fileName, LockedReason);
    if (static_cast<std::uintmax_t>(status.st_size) > limit)
        throw EOutOfResources::MemoCapacity();

    // One byte more than the size: a read that fills it shows the file has grown.
    const std::size_t ceiling = limit < std::numeric_limits<std::size_t>::max() ? limit + 1 : limit;
    AnsiString content;
    content.resize(std::min(static_cast<std::size_t>(status.st_size) + 1, ceiling));
    std::size_t total = 0;
    for (;;) {
        if (total == content.size()) {
            if (total > limit)
                throw EOutOfResources::MemoCapacity();
            content.resize(std::min(total + std::max<std::size_t>(total / 2, 65536), ceiling));
        }
        const ssize_t n = ::read(fd.Get(), content.data() + total, content.size() - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EFOpenError(fileName, SysErrorMessage(errno));
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
        if (total > limit)
            throw EOutOfResources::MemoCapacity();
    }
    content.resize(total);
    return content;
}

void WriteFileContent(const AnsiString& fileName, ByteSource& source)
{
    Target target = ResolveTarget(fileName);
    if (target.exists && S_ISDIR(target.status.st_mode))
        throw EFCreateError(fileName, SysErrorMessage(EISDIR));
    const std::string folder = FolderPrefix(target.path);
    const std::string base = target.path.substr(folder.size());
    if (base.empty())
        throw EFCreateError(fileName, SysErrorMessage(EISDIR));

    // Opening the old file for writing asks its own permissions: the rename below
    // would otherwise replace a file the user may not write. The lock is held until
    // the new content is in place.
    FileDescriptor old;
    if (target.exists) {
        old = FileDescriptor(
            ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
        if (!old && errno != ENOENT)
            throw EFCreateError(fileName, SysErrorMessage(errno));
        target.exists = static_cast<bool>(old);
    }
    if (target.exists) {
        if (::fstat(old.Get(), &target.status) != 0)
            throw EFCreateError(fileName, SysErrorMessage(errno));
        if (::flock(old.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            throw EFCreateError(fileName, LockedReason);
        // Writes in place should wait for a FIFO's reader like any other writer.
        const int flags = ::fcntl(old.Get(), F_GETFL);
        if (flags != -1)
            ::fcntl(old.Get(), F_SETFL, flags & ~O_NONBLOCK);
        const bool regular = S_ISREG(target.status.st_mode);
        if (!regular || target.status.st_nlink > 1) {
            WriteInPlace(old.Get(), source, regular);
            return;
        }
    }

    const FileDescriptor dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        throw EFCreateError(fileName, SysErrorMessage(errno));
    NewFile file = CreateNewFile(dir.Get(), base);
    if (!file.fd) {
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

    if (file.name.Name().empty())
        file.name = LinkUnnamed(fileName, file.fd.Get(), dir.Get(), base);
    if (::renameat(dir.Get(), file.name.Name().c_str(), dir.Get(), base.c_str()) != 0)
        throw EFCreateError(fileName, SysErrorMessage(errno));
    file.name.Keep();

    // The rename itself should survive a crash; the file is saved either way.
    const FileDescriptor syncDir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (syncDir)
        ::fsync(syncDir.Get());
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
