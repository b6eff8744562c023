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
    struct stat folder
    {};
    if (::fstat(dir, &folder) != 0)
        return false;
    const bool stickyShared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !stickyShared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid ||
           !ProtectedSymlinks();
}

// The name with the case of its Latin and Cyrillic letters turned: all to lower case,
// or each to the other.
enum class Case
{
    Lower,
    Swapped
};

std::string TurnCase(const std::string& name, Case turn)
{
    std::string result = name;
    for (std::size_t i = 0; i < result.size(); ++i) {
        auto byte = static_cast<unsigned char>(result[i]);
        if (byte < 0x80) {
            const bool upper = byte >= 'A' && byte <= 'Z';
            const bool lower = byte >= 'a' && byte <= 'z';
            if (upper || (lower && turn == Case::Swapped))
                result[i] = static_cast<char>(byte ^ 0x20);
            continue;
        }
        // Cyrillic in UTF-8: D0 80-AF and D1 80-9F. U+0400-040F <-> U+0450-045F and
        // U+0410-042F <-> U+0430-044F.
        if ((byte != 0xD0 && byte != 0xD1) || i + 1 >= result.size())
            continue;
        const unsigned code =
            ((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(result[i + 1]) & 0x3Fu);
        unsigned turned = code;
        if (code >= 0x400 && code < 0x410)
            turned = code + 0x50;
        else if (code >= 0x410 && code < 0x430)
            turned = code + 0x20;
        else if (turn == Case::Swapped && code >= 0x430 && code < 0x450)
            turned = code - 0x20;
        else if (turn == Case::Swapped && code >= 0x450 && code < 0x460)
            turned = code - 0x50;
        result[i] = static_cast<char>(0xC0 | (turned >> 6));
        result[i + 1] = static_cast<char>(0x80 | (turned & 0x3F));
        ++i;
    }
    return result;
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
    // Only where the name's other spelling is found too is the folder read, once.
    const std::string swapped = TurnCase(place.base, Case::Swapped);
    struct stat other
    {};
    if (swapped == place.base ||
        ::fstatat(place.dir.Get(), swapped.c_str(), &other, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const int fd = ::openat(place.dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(fd >= 0 ? ::fdopendir(fd) : nullptr,
                                                     ::closedir);
    if (!folder) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const std::string wanted = TurnCase(place.base, Case::Lower);
    bool otherSpelling = false;
    while (const dirent* entry = ::readdir(folder.get())) {
        if (entry->d_name == place.base)
            return false; // spelled as typed: a folder that minds case, or the same spelling
        otherSpelling = otherSpelling || TurnCase(entry->d_name, Case::Lower) == wanted;
    }
    return otherSpelling;
}

bool IsPlaceOf(const Place& place, const struct stat& status)
{
    return place.exists && place.error == 0 && place.status.st_dev == status.st_dev &&
           place.status.st_ino == status.st_ino;
}

} // namespace fileio
