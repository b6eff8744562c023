#include "newfile.h"

#include "exceptions.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>

namespace fileio {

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
    std::string name = ".";
    name.append(base, 0, 200);
    name += '.';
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

    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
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

TemporaryName LinkUnnamed(const SystemString& fileName, int fd, int dirFd, const std::string& base)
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

} // namespace fileio
