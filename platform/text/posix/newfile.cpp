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

std::string TemporaryNameFor(const std::string& base)
{
    return RandomName(".", base, ".");
}

// The open file `fd` under `name` in the folder: through its /proc link, or where there
// is no /proc, by AT_EMPTY_PATH (which needs CAP_DAC_READ_SEARCH).
int LinkOpenFile(int fd, int dirFd, const std::string& name)
{
    const std::string self = SelfLink(fd);
    if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == ENOENT && ::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno;
}

// A temporary name for the unnamed file.
int NameUnnamed(NewFile& file, int dirFd, const std::string& base)
{
    int error = EEXIST;
    for (int attempt = 0; attempt < RandomNameAttempts && error == EEXIST; ++attempt) {
        std::string name = TemporaryNameFor(base);
        error = LinkOpenFile(file.fd.Get(), dirFd, name);
        if (error == 0)
            file.name = TemporaryName(dirFd, std::move(name));
    }
    return error;
}

} // namespace

std::string RandomName(std::string_view before, std::string_view base, std::string_view after)
{
    std::string name(before);
    name.append(base.substr(0, 200));
    name.append(after);
    name += RandomSuffix();
    return name;
}

NewFile CreateNewFile(int dirFd, const std::string& base, mode_t mode)
{
    NewFile file;
    file.fd = FileDescriptor(::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (file.fd)
        return file;
    file.error = errno;
    if (file.error != EOPNOTSUPP && file.error != EISDIR && file.error != EINVAL)
        return file;

    for (int attempt = 0; attempt < RandomNameAttempts; ++attempt) {
        std::string name = TemporaryNameFor(base);
        const int fd =
            ::openat(dirFd, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode);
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

int Publish(NewFile& file, int dirFd, const std::string& base, const std::string& name,
            bool replace)
{
    if (file.name.Name().empty()) {
        if (!replace) {
            const int error = LinkOpenFile(file.fd.Get(), dirFd, name);
            return error;
        }
        if (const int error = NameUnnamed(file, dirFd, base); error != 0)
            return error;
    }
    const int result = replace ? ::renameat(dirFd, file.name.Name().c_str(), dirFd, name.c_str())
                               : ::renameat2(dirFd, file.name.Name().c_str(), dirFd, name.c_str(),
                                             RENAME_NOREPLACE);
    if (result != 0)
        return errno;
    file.name.Keep();
    return 0;
}

} // namespace fileio
