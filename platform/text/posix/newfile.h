#pragma once

// A new file made in a folder, unnamed until its content is whole, and how it gets a
// name there.

#include "posixio.h"

#include <string>
#include <string_view>
#include <utility>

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
    void Remove()
    {
        if (!name_.empty())
            ::unlinkat(dirFd_, name_.c_str(), 0);
        name_.clear();
    }

private:
    int dirFd_ = -1;
    std::string name_;
};

// `before` + `base` (its first 200 bytes, so that any file system takes the name) +
// `after` + six random letters and digits: a name nobody else uses.
std::string RandomName(std::string_view before, std::string_view base, std::string_view after);

inline constexpr int RandomNameAttempts = 100;

struct NewFile
{
    FileDescriptor fd;
    TemporaryName name; // empty while the file is unnamed (O_TMPFILE)
    int error = 0;
};

// A fresh file in the folder, open for reading and writing: unnamed where the file
// system can (nothing is left of it when the program is killed), else under a hidden
// temporary name ".<base>.XXXXXX". The mode is `mode` less the umask.
NewFile CreateNewFile(int dirFd, const std::string& base, mode_t mode = 0666);

// Gives the new file `name` in the folder: replacing what the name holds, or never
// (EEXIST then). An unnamed file is named through a temporary name only when it is to
// replace, for the moment before the rename. 0, or the error number.
int Publish(NewFile& file, int dirFd, const std::string& base, const std::string& name,
            bool replace);

} // namespace fileio
