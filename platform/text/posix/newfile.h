#pragma once

// A new file made beside the one it is to replace, and its temporary name.

#include "ansistring.h"
#include "posixio.h"

#include <string>

namespace fileio {

// A name made in a folder; removed again unless it was kept.
class TemporaryName
{
public:
    TemporaryName() = default;
    TemporaryName(int dirFd, std::string name) : dirFd_(dirFd), name_(std::move(name)) {}
    TemporaryName(TemporaryName&& other) noexcept
        : dirFd_(other.dirFd_), name_(std::exchange(other.name_, {}))
    {}
    TemporaryName& operator=(TemporaryName&& other) noexcept
    {
        if (this != &other) {
            Remove();
            dirFd_ = other.dirFd_;
            name_ = std::exchange(other.name_, {});
        }
        return *this;
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() { Remove(); }

    const std::string& Name() const { return name_; }
    void Keep() { name_.clear(); }

private:
    void Remove()
    {
        if (!name_.empty())
            ::unlinkat(dirFd_, name_.c_str(), 0);
        name_.clear();
    }

    int dirFd_ = -1;
    std::string name_;
};

// Six random letters and digits, for names nobody else uses.
std::string RandomSuffix();

// ".<base>.XXXXXX", short enough for any file system's name limit.
std::string TemporaryNameFor(const std::string& base);

inline constexpr int TemporaryNameAttempts = 100;

struct NewFile
{
    FileDescriptor fd;
    TemporaryName name; // empty for an unnamed O_TMPFILE
    int error = 0;
};

// A fresh file in the folder, open for reading and writing, unnamed where the file
// system can, else under a temporary name. The mode is `mode` less the umask, 0666 as
// for any new file unless told.
NewFile CreateNewFile(int dirFd, const std::string& base, mode_t mode = 0666);

// Gives the unnamed file a temporary name in the folder.
TemporaryName LinkUnnamed(const SystemString& fileName, int fd, int dirFd, const std::string& base);

} // namespace fileio
