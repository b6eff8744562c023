#include "identity.h"

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

namespace fileio {

namespace {

// Every extended attribute the process can see, by name. The access control list is
// one of them (system.posix_acl_access), copied as the kernel stores it.
using Attributes = std::map<std::string, std::string>;

std::optional<std::string> AttributeNames(int fd)
{
    std::string names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional<std::string>("") : std::nullopt;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t n = ::flistxattr(fd, names.data(), names.size());
        if (n >= 0) {
            names.resize(static_cast<std::size_t>(n));
            return names;
        }
        if (errno != ERANGE) // grew meanwhile: ask again
            return std::nullopt;
    }
}

std::optional<std::string> AttributeValue(int fd, const char* name)
{
    std::string value;
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0)
            return std::nullopt;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t n = ::fgetxattr(fd, name, value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<std::size_t>(n));
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

std::optional<Attributes> ReadAttributes(int fd)
{
    const std::optional<std::string> names = AttributeNames(fd);
    if (!names)
        return std::nullopt;
    Attributes attributes;
    for (std::size_t at = 0; at < names->size();) {
        const std::string name = names->c_str() + at;
        at += name.size() + 1;
        std::optional<std::string> value = AttributeValue(fd, name.c_str());
        if (!value)
            return std::nullopt;
        attributes.emplace(name, std::move(*value));
    }
    return attributes;
}

bool SameStatus(const struct stat& a, const struct stat& b)
{
    return a.st_uid == b.st_uid && a.st_gid == b.st_gid &&
           (a.st_mode & 07777) == (b.st_mode & 07777);
}

} // namespace

bool GiveIdentity(int from, const struct stat& fromStatus, int to)
{
    // The owner first: changing it may clear the set-user-ID bits and file capabilities.
    if (::fchown(to, fromStatus.st_uid, fromStatus.st_gid) != 0)
        return false;
    const std::optional<Attributes> wanted = ReadAttributes(from);
    const std::optional<Attributes> inherited = ReadAttributes(to);
    if (!wanted || !inherited)
        return false;
    // What the new file got from its folder (a default ACL, a security label) and the
    // old one lacks goes.
    for (const auto& [name, value] : *inherited)
        if (!wanted->contains(name) && ::fremovexattr(to, name.c_str()) != 0)
            return false;
    for (const auto& [name, value] : *wanted) {
        const auto found = inherited->find(name);
        if ((found == inherited->end() || found->second != value) &&
            ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    // Last: with an ACL the group bits are its mask, which the old mode holds too.
    if (::fchmod(to, fromStatus.st_mode & 07777) != 0)
        return false;
    struct stat given = {};
    return ::fstat(to, &given) == 0 && SameStatus(given, fromStatus) &&
           ReadAttributes(to) == wanted;
}

} // namespace fileio
