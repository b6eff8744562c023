/*
 * Finds the file that a write to a name really lands on, by following symbolic links one at a
 * time. ResolveTarget looks at each path with lstat, takes a link's text from ReadLink, and uses
 * FolderPrefix to place a relative one.
 */
#include "writetarget.h"

#include "exceptions.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace fileio {

namespace {

// As many symbolic links as the kernel follows in one path.
constexpr int MaxLinkHops = 40;

std::string ReadLink(const AnsiString& fileName, const std::string& link, off_t sizeHint)
{
    // readlink cuts a long text without an error, so only a result shorter than the buffer is
    // known to be whole; hence the extra byte, and the doubling below.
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

} // namespace

std::string FolderPrefix(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Target ResolveTarget(const AnsiString& fileName)
{
    Target target;
    target.path = fileName;
    for (int hops = 0;; ++hops) {
        if (::lstat(target.path.c_str(), &target.status) != 0) {
            // A missing name is no error: path then names the file to create, even behind a
            // dangling link.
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
        // A relative link counts from its own folder: "b.txt" in "/a/link" gives "/a/b.txt".
        if (next.front() != '/')
            next.insert(0, FolderPrefix(target.path));
        target.path = std::move(next);
    }
}

} // namespace fileio
