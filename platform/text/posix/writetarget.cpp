/*
 * Walks the symbolic links of a name's last component one at a time, until it meets an entry that
 * is no link or a name that does not exist. Each hop reads the link's text, joins a relative one
 * to the link's folder and starts again from there. A /proc link whose text does not name its open
 * file ends the walk early. Errors are thrown under the name as typed, not the hop that failed.
 */
#include "writetarget.h"

#include "exceptions.h"
#include "posixio.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace fileio {

namespace {

// As many symbolic links as the kernel follows in one path.
constexpr int MaxLinkHops = 40;

std::string ReadLink(const SystemString& fileName, const std::string& link, off_t sizeHint)
{
    // Links under /proc may report size 0, hence the minimum of 64. The extra byte shows that
    // nothing was cut: a text of 100 bytes in room for 101 leaves one free.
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
        // readlink cuts a long text without an error, so a full buffer is read again with twice
        // the room.
        target.resize(target.size() * 2);
    }
}

// /proc/PID/fd/N and the like lead to the open file itself: a deleted one shows
// "/x/name (deleted)", a pipe "pipe:[N]". True where the text does not name that file.
bool LeadsElsewhere(const std::string& link, const std::string& text, struct stat& leadsTo)
{
    const FileDescriptor at(::open(link.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct statfs fileSystem
    {};
    if (!at || ::fstatfs(at.Get(), &fileSystem) != 0 || fileSystem.f_type != PROC_SUPER_MAGIC ||
        ::stat(link.c_str(), &leadsTo) != 0)
        return false;
    struct stat named
    {};
    // Device and inode together identify a file, whatever its name.
    return ::stat(text.c_str(), &named) != 0 || named.st_dev != leadsTo.st_dev ||
           named.st_ino != leadsTo.st_ino;
}

} // namespace

std::string FolderPrefix(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Target ResolveTarget(const SystemString& fileName)
{
    Target target;
    target.path = fileName;
    for (int hops = 0;; ++hops) {
        if (::lstat(target.path.c_str(), &target.status) != 0) {
            // A new name or a dangling link: the path is where the file would be created, and
            // exists stays false.
            if (errno == ENOENT)
                return target;
            throw EFCreateError(fileName, SysErrorMessage(errno));
        }
        if (!S_ISLNK(target.status.st_mode)) {
            target.exists = true;
            return target;
        }
        // Forty links are followed; a forty-first throws.
        if (hops == MaxLinkHops)
            throw EFCreateError(fileName, SysErrorMessage(ELOOP));
        std::string next = ReadLink(fileName, target.path, target.status.st_size);
        // "/a/b/link" holding "../c" becomes "/a/b/../c". front() is valid because ReadLink throws
        // on an empty text.
        if (next.front() != '/')
            next.insert(0, FolderPrefix(target.path));
        if (struct stat leadsTo{}; LeadsElsewhere(target.path, next, leadsTo)) {
            // The path stays the link itself, while the status is that of the open file behind it.
            target.status = leadsTo;
            target.exists = target.magic = true;
            return target;
        }
        target.path = std::move(next);
    }
}

} // namespace fileio
