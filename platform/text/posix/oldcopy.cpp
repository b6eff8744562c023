#include "oldcopy.h"

#include "exceptions.h"
#include "newfile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <vector>

namespace fileio {

namespace {

constexpr const char* CopyEnding = ".ovrestal-old-";

// The folder made where it is missing, its name flushed: a copy in a folder whose name a
// power cut takes would be lost with it. 0, or the error number; `made` gets it, made.
int MakeFolder(const std::string& path, std::vector<std::string>& made)
{
    if (::mkdir(path.c_str(), 0700) != 0)
        return errno == EEXIST ? 0 : errno;
    made.push_back(path);
    const FileDescriptor parent(
        ::open(FolderName(SplitPath(path).folder), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return parent ? FlushFolder(parent.Get()) : errno;
}

// The user's cache folder for this program (with its trailing slash), made private
// where it is missing; `error` says why it cannot be made, `made` gets the folders made,
// the deepest last.
std::string CacheFolder(int& error, std::vector<std::string>& made)
{
    error = 0;
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        cache = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* user = ::getpwuid(::geteuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home) {
            error = ENOENT;
            return "~/.cache/ovrestal/";
        }
        cache = std::string(home) + "/.cache";
    }
    error = MakeFolder(cache, made);
    cache += "/ovrestal";
    if (error == 0)
        error = MakeFolder(cache, made);
    return cache + '/';
}

// The folders made for a copy, once it is gone: those that hold nothing else.
void RemoveFolders(std::vector<std::string>& made)
{
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
        ::rmdir(folder->c_str());
    made.clear();
}

// The copy in one folder, made unnamed (or hidden) and written whole before it gets
// its name, so that a copy under that name always holds the whole old content.
struct Attempt
{
    FileDescriptor dir;
    FileDescriptor copy;
    std::string name;
    int error = 0;
};

Attempt CopyInto(int dir, const std::string& base, const std::string& origin, int fd,
                 const struct stat& status)
{
    Attempt attempt;
    attempt.dir = FileDescriptor(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!attempt.dir) {
        attempt.error = errno;
        return attempt;
    }
    NewFile file = CreateNewFile(attempt.dir.Get(), base, 0600);
    if (!file.fd) {
        attempt.error = file.error;
        return attempt;
    }
    // Where the file system keeps no user attributes the copy has its name alone.
    ::fsetxattr(file.fd.Get(), OriginAttribute, origin.data(), origin.size(), 0);
    FileContent content(fd);
    std::size_t written = 0;
    if (!WriteAll(file.fd.Get(), content, written)) {
        attempt.error = errno;
        return attempt;
    }
    if (attempt.error = Flush(file.fd.Get()); attempt.error != 0)
        return attempt;
    if (written != static_cast<std::size_t>(status.st_size)) {
        attempt.error = EIO; // the file changed size while it was copied
        return attempt;
    }
    for (int tries = 0; tries < RandomNameAttempts; ++tries) {
        std::string name = RandomName("", base, CopyEnding);
        attempt.error = Publish(file, attempt.dir.Get(), base, name, false);
        if (attempt.error == 0) {
            // A copy whose name may not survive a power cut keeps nothing: not used.
            attempt.error = FlushFolder(attempt.dir.Get());
            if (attempt.error != 0) {
                ::unlinkat(attempt.dir.Get(), name.c_str(), 0);
                return attempt;
            }
            attempt.name = std::move(name);
            attempt.copy = std::move(file.fd);
            return attempt;
        }
        if (attempt.error != EEXIST)
            break;
    }
    return attempt;
}

} // namespace

OldCopy OldCopy::Keep(const std::string& origin, int dir, const std::string& base, int fd,
                      const struct stat& status)
{
    OldCopy kept;
    if (status.st_size == 0)
        return kept;
    Attempt attempt = CopyInto(dir, base, origin, fd, status);
    if (!attempt.copy) {
        // The error names the last place tried, the cache folder, as the user can mend it.
        int error = 0;
        const std::string cache = CacheFolder(error, kept.madeFolders_);
        if (error == 0) {
            const FileDescriptor cacheDir(::open(cache.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            attempt = cacheDir ? CopyInto(cacheDir.Get(), base, origin, fd, status)
                               : Attempt{{}, {}, {}, errno};
            error = attempt.error;
        }
        if (!attempt.copy) {
            RemoveFolders(kept.madeFolders_);
            throw EFCreateError(cache + base.substr(0, 200) + CopyEnding + "XXXXXX",
                                error ? error : EIO);
        }
    }
    kept.dir_ = std::move(attempt.dir);
    kept.copy_ = std::move(attempt.copy);
    kept.name_ = std::move(attempt.name);
    return kept;
}

bool OldCopy::PutBack(int fd, std::size_t changed)
{
    // Only what was overwritten is written again: a file system that writes every
    // change to new blocks (btrfs) may have no room for more.
    std::size_t size = 0;
    if (!name_.empty()) {
        FileContent content(copy_.Get(), changed);
        size = content.FileSize();
        std::size_t written = 0;
        if (::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, content, written))
            return false;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || Flush(fd) != 0)
        return false;
    Remove();
    return true;
}

void OldCopy::Remove()
{
    if (name_.empty())
        return;
    // Flushed, so that a copy gone stays gone; one back after a power cut would still
    // hold the whole old content, as any copy left does.
    if (::unlinkat(dir_.Get(), name_.c_str(), 0) == 0)
        static_cast<void>(FlushFolder(dir_.Get()));
    name_.clear();
    RemoveFolders(madeFolders_);
}

} // namespace fileio
