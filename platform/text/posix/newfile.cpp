/*
 * Makes a file without a visible name, then puts it under its final name in one step, so readers
 * never meet half-written content there. CreateNewFile returns an unnamed file, or one under a
 * random hidden name; the caller writes the content and then calls Publish, which links or renames
 * it. Until then the NewFile owns the hidden name, and its destructor removes the entry. Random
 * names may collide, so creating and linking refuse a taken name and the loops try another.
 */
#include "newfile.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>

namespace fileio {

namespace {

std::string RandomSuffix()
{
    static constexpr char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    // GRND_NONBLOCK fails early in boot instead of waiting for entropy; clock and process number
    // then do, as a collision merely costs another attempt.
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
    // sizeof counts the terminating zero, so the divisor is 62: byte 200 gives index 14, the
    // letter O.
    for (const unsigned char byte : random)
        suffix += Alphabet[byte % (sizeof Alphabet - 1)];
    return suffix;
}

std::string TemporaryNameFor(const std::string& base)
{
    return RandomName(".", base, ".");
}

// The open file `fd` under `name` in the folder: through its /proc link, or where there
// is no /proc, by AT_EMPTY_PATH (which needs CAP_DAC_READ_SEARCH).
int LinkOpenFile(int fd, int dirFd, const std::string& name)
{
    const std::string self = SelfLink(fd);
    // Without AT_SYMLINK_FOLLOW the link under /proc itself would be linked, not the file it leads
    // to.
    if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == ENOENT && ::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno;
}

// A temporary name for the unnamed file.
int NameUnnamed(NewFile& file, int dirFd, const std::string& base)
{
    // Starting from EEXIST lets the first turn run; any other error ends the loop at once.
    int error = EEXIST;
    for (int attempt = 0; attempt < RandomNameAttempts && error == EEXIST; ++attempt) {
        std::string name = TemporaryNameFor(base);
        error = LinkOpenFile(file.fd.Get(), dirFd, name);
        // Owned only once the link exists, so the destructor cannot unlink another program's entry
        // of that name.
        if (error == 0)
            file.name = TemporaryName(dirFd, std::move(name));
    }
    return error;
}

// Renames the folder's entry `from` to `to` unless `to` is taken (EEXIST then). Where
// the file system knows no such rename (FUSE file systems such as exFAT's refuse the flag
// with EINVAL), a hard link and the old name's removal, else the name made exclusively
// first and renamed onto, keep the same promise.
int RenameNoReplace(int dirFd, const std::string& from, const std::string& to)
{
    if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // Like the flagged rename, linkat refuses a taken name in the same step that would make it.
    if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) == 0) {
        ::unlinkat(dirFd, from.c_str(), 0);
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // O_EXCL claims the name with an empty file, which the rename below then replaces.
    const int taken =
        ::openat(dirFd, to.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (taken < 0)
        return errno;
    ::close(taken);
    if (::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0)
        return 0;
    // Saved first, since unlinkat may change errno.
    const int error = errno;
    ::unlinkat(dirFd, to.c_str(), 0);
    return error;
}

} // namespace

std::string RandomName(std::string_view before, std::string_view base, std::string_view after)
{
    std::string name(before);
    // With both dots and the suffix a temporary name has at most 208 bytes.
    name.append(base.substr(0, 200));
    name.append(after);
    name += RandomSuffix();
    return name;
}

// The returned name keeps dirFd without owning it, so the folder must stay open as long as the
// NewFile lives.
NewFile CreateNewFile(int dirFd, const std::string& base, mode_t mode)
{
    NewFile file;
    // O_EXCL is left out because with it the file could never be linked to a name.
    file.fd = FileDescriptor(::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (file.fd)
        return file;
    file.error = errno;
    // These three mean that O_TMPFILE is not supported here; other errors are returned without
    // trying a named file.
    if (file.error != EOPNOTSUPP && file.error != EISDIR && file.error != EINVAL)
        return file;

    for (int attempt = 0; attempt < RandomNameAttempts; ++attempt) {
        std::string name = TemporaryNameFor(base);
        const int fd =
            ::openat(dirFd, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            file.fd = FileDescriptor(fd);
            file.name = TemporaryName(dirFd, std::move(name));
            // Clears the error left by the O_TMPFILE attempt.
            file.error = 0;
            return file;
        }
        file.error = errno;
        if (file.error != EEXIST)
            return file;
    }
    return file;
}

int Publish(NewFile& file, int dirFd, const std::string& base, const std::string& name,
            bool replace)
{
    // A link cannot overwrite an entry but a rename can, so only replacing needs the temporary
    // name.
    if (file.name.Name().empty()) {
        if (!replace) {
            const int error = LinkOpenFile(file.fd.Get(), dirFd, name);
            return error;
        }
        if (const int error = NameUnnamed(file, dirFd, base); error != 0)
            return error;
    }
    int error = 0;
    if (!replace)
        error = RenameNoReplace(dirFd, file.name.Name(), name);
    else if (::renameat(dirFd, file.name.Name().c_str(), dirFd, name.c_str()) != 0)
        error = errno;
    // The temporary name stays owned, so Publish may be called again, for instance with another
    // name after EEXIST.
    if (error != 0)
        return error;
    // The rename used up the temporary name; were it not forgotten, the destructor could remove a
    // later file of that name.
    file.name.Keep();
    return 0;
}

} // namespace fileio
