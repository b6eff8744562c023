#include "inplace.h"

#include "exceptions.h"
#include "oldcopy.h"
#include "posixio.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

namespace fileio {

namespace {

// Writing to a FIFO whose reader has gone raises SIGPIPE, which would end the
// program with the user's text unsaved: the write should fail with EPIPE instead.
class SigPipeBlocked
{
public:
    SigPipeBlocked()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    SigPipeBlocked(const SigPipeBlocked&) = delete;
    SigPipeBlocked& operator=(const SigPipeBlocked&) = delete;
    ~SigPipeBlocked()
    {
        sigset_t pending;
        if (!wasPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            sigtimedwait(&pipe_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    sigset_t pipe_{};
    sigset_t previous_{};
    bool wasPending_ = false;
};

// The content is overwritten first and cut afterwards, so blocks the file already has
// are reused; the room is reserved first, so a disk that fills half way is seen before
// anything is overwritten, where the file system can.
bool Overwrite(int fd, ByteSource& source, const struct stat& before)
{
    const std::size_t size = source.Size();
    if (size > static_cast<std::size_t>(before.st_size) &&
        ::fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return false;
    std::size_t written = 0;
    return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, source, written) &&
           ::ftruncate(fd, static_cast<off_t>(written)) == 0 && ::fsync(fd) == 0;
}

} // namespace

void WriteInPlace(const SystemString& fileName, const Target& target, int fd, ByteSource& source)
{
    if (!S_ISREG(target.status.st_mode)) {
        SigPipeBlocked noSigPipe;
        std::size_t written = 0;
        if (!WriteAll(fd, source, written))
            throw EWriteError();
        return;
    }
    struct stat before
    {};
    if (::fstat(fd, &before) != 0)
        throw EWriteError();
    OldCopy copy = OldCopy::Keep(fileName, target.path, fd, before);
    try {
        if (!Overwrite(fd, source, before))
            throw EWriteError();
    } catch (...) {
        copy.PutBack(fd);
        throw;
    }
    copy.Remove();
}

} // namespace fileio
