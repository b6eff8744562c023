#include "oldcopy.h"

#include "exceptions.h"
#include "newfile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <vector>

namespace fileio {

namespace {

constexpr const char* CopyEnding = ".ovrestal-old-";

// The user's cache folder for this program, made private where it is missing.
std::string CacheFolder()
{
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        cache = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* user = ::getpwuid(::geteuid());
            home = user ? user->pw_dir : nullptr;
        }
        if (!home)
            return {};
        cache = std::string(home) + "/.cache";
    }
    ::mkdir(cache.c_str(), 0700);
    cache += "/ovrestal";
    ::mkdir(cache.c_str(), 0700);
    return cache;
}

// The copy, made unnamed (or hidden) and written whole before it gets its name, so that
// a copy under that name always holds the whole old content.
struct Attempt
{
    FileDescriptor dir;
    FileDescriptor copy;
    std::string name;
    int error = 0;
    bool writeFailed = false;
};

bool Publish(Attempt& attempt, NewFile& file, const std::string& base)
{
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd.Get());
    for (int tries = 0; tries < TemporaryNameAttempts; ++tries) {
        std::string name = base.substr(0, 200) + CopyEnding + RandomSuffix();
        const int result = file.name.Name().empty()
                               ? ::linkat(AT_FDCWD, self.c_str(), attempt.dir.Get(), name.c_str(),
                                          AT_SYMLINK_FOLLOW)
                               : ::renameat2(attempt.dir.Get(), file.name.Name().c_str(),
                                             attempt.dir.Get(), name.c_str(), RENAME_NOREPLACE);
        if (result == 0) {
            file.name.Keep();
            attempt.name = std::move(name);
            return true;
        }
        attempt.error = errno;
        if (attempt.error != EEXIST)
            return false;
    }
    return false;
}

Attempt CopyInto(const std::string& folder, const std::string& base, int fd,
                 const struct stat& status)
{
    Attempt attempt;
    attempt.dir = FileDescriptor(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!attempt.dir) {
        attempt.error = errno;
        return attempt;
    }
    NewFile file = CreateNewFile(attempt.dir.Get(), base, 0600);
    if (!file.fd) {
        attempt.error = file.error;
        return attempt;
    }
    FileContent content(fd);
    std::size_t written = 0;
    if (!WriteAll(file.fd.Get(), content, written) ||
        written != static_cast<std::size_t>(status.st_size) || ::fsync(file.fd.Get()) != 0) {
        attempt.writeFailed = true;
        return attempt;
    }
    if (!Publish(attempt, file, base))
        return attempt;
    ::fsync(attempt.dir.Get());
    attempt.copy = std::move(file.fd);
    return attempt;
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

OldCopy OldCopy::Keep(const SystemString& fileName, const std::string& path, int fd,
                      const struct stat& status)
{
    OldCopy kept;
    if (status.st_size == 0)
        return kept;
    const std::string base = BaseName(path);
    const std::string folder = path.substr(0, path.size() - base.size());
    Attempt attempt = CopyInto(folder, base, fd, status);
    if (!attempt.copy) {
        const std::string cache = CacheFolder();
        if (!cache.empty()) {
            Attempt inCache = CopyInto(cache + '/', base, fd, status);
            if (inCache.copy || !attempt.writeFailed)
                attempt = std::move(inCache);
        }
    }
    if (!attempt.copy) {
        if (attempt.writeFailed)
            throw EWriteError();
        throw EFCreateError(fileName, SysErrorMessage(attempt.error ? attempt.error : ENOENT));
    }
    kept.dir_ = std::move(attempt.dir);
    kept.copy_ = std::move(attempt.copy);
    kept.name_ = std::move(attempt.name);
    return kept;
}

bool OldCopy::PutBack(int fd)
{
    std::size_t written = 0;
    if (name_.empty()) {
        if (::ftruncate(fd, 0) != 0 || ::fsync(fd) != 0)
            return false;
    } else {
        FileContent content(copy_.Get());
        if (::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, content, written) ||
            ::ftruncate(fd, static_cast<off_t>(written)) != 0 || ::fsync(fd) != 0)
            return false;
    }
    Remove();
    return true;
}

void OldCopy::Remove()
{
    if (!name_.empty())
        ::unlinkat(dir_.Get(), name_.c_str(), 0);
    name_.clear();
}

} // namespace fileio
