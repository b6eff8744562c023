#include "place.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace fileio {

namespace {

// As many symbolic links as the kernel follows in one path.
constexpr int MaxLinkHops = 40;

// The text of the link open as `link` (O_PATH), or "" with errno set.
std::string ReadLink(int link, off_t sizeHint)
{
    std::string text(static_cast<std::size_t>(std::max<off_t>(sizeHint, 64)) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(link, "", text.data(), text.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            if (text.empty())
                errno = ENOENT;
            return text;
        }
        text.resize(text.size() * 2);
    }
}

bool ProtectedSymlinks()
{
    const FileDescriptor setting(::open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC));
    char value = '1'; // what every distribution sets, when it cannot be read
    if (setting && ::read(setting.Get(), &value, 1) != 1)
        value = '1';
    return value != '0';
}

// The kernel's rule of fs.protected_symlinks: in a sticky folder others may write, a
// link is followed only by its owner, or when the folder's owner owns it too.
bool MayFollow(int dir, const struct stat& link)
{
    struct stat folder = {};
    if (::fstat(dir, &folder) != 0)
        return false;
    const bool stickyShared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !stickyShared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid ||
           !ProtectedSymlinks();
}

} // namespace

Place Locate(const SystemString& fileName)
{
    Place place;
    std::string path = fileName;
    FileDescriptor from; // the folder a relative link text starts from; empty: the current one
    for (int hops = 0;; ++hops) {
        PathParts parts = SplitPath(path);
        place.dir = FileDescriptor(::openat(from ? from.Get() : AT_FDCWD, FolderName(parts.folder),
                                            O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!place.dir) {
            place.error = errno;
            return place;
        }
        place.base = std::move(parts.base);
        const FileDescriptor entry(
            ::openat(place.dir.Get(), place.base.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!entry) {
            if (errno != ENOENT)
                place.error = errno;
            return place;
        }
        if (::fstat(entry.Get(), &place.status) != 0) {
            place.error = errno;
            return place;
        }
        if (!S_ISLNK(place.status.st_mode)) {
            place.exists = true;
            return place;
        }
        if (hops == MaxLinkHops || !MayFollow(place.dir.Get(), place.status)) {
            place.error = hops == MaxLinkHops ? ELOOP : EACCES;
            return place;
        }
        path = ReadLink(entry.Get(), place.status.st_size);
        if (path.empty()) {
            place.error = errno;
            return place;
        }
        from = std::move(place.dir);
    }
}

bool SpelledOtherwise(const Place& place)
{
    // A folder that matches names otherwise than byte for byte finds the name with its
    // Latin letters in the other case too: only then is it read (a name without any is
    // looked for in every folder).
    std::string turned = place.base;
    for (char& ch : turned)
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))
            ch = static_cast<char>(ch ^ 0x20);
    struct stat other = {};
    if (turned != place.base &&
        ::fstatat(place.dir.Get(), turned.c_str(), &other, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const int fd = ::openat(place.dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(fd >= 0 ? ::fdopendir(fd) : nullptr,
                                                     ::closedir);
    if (!folder) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // The name found the file (its entry's identity is the file's). Where the folder
    // lists no entry of the name's own spelling, the file system stored the file under
    // another one (another case, another normal form) and matched the name to it.
    while (const dirent* entry = ::readdir(folder.get()))
        if (entry->d_name == place.base)
            return false;
    return true;
}

bool IsPlaceOf(const Place& place, const struct stat& status)
{
    return place.exists && place.error == 0 && place.status.st_dev == status.st_dev &&
           place.status.st_ino == status.st_ino;
}

} // namespace fileio
