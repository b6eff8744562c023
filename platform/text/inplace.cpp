#include "inplace.h"

#include "exceptions.h"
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

} // namespace

// The content is overwritten first and cut afterwards, so blocks the file already has
// are reused. Only a crash in the middle can still leave it half written.
void WriteInPlace(int fd, ByteSource& source, bool regular)
{
    std::size_t written = 0;
    if (!regular) {
        SigPipeBlocked noSigPipe;
        if (!WriteAll(fd, source, written))
            throw EWriteError();
        return;
    }
    // Reserve the room first: a disk that fills half way must not leave the old
    // content half overwritten.
    struct stat before
    {};
    const std::size_t size = source.Size();
    if (::fstat(fd, &before) == 0 && size > static_cast<std::size_t>(before.st_size) &&
        ::fallocate(fd, 0, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        [[maybe_unused]] const int ignored = ::ftruncate(fd, before.st_size);
        throw EWriteError();
    }
    if (!WriteAll(fd, source, written))
        throw EWriteError();
    if (::ftruncate(fd, static_cast<off_t>(written)) != 0 || ::fsync(fd) != 0)
        throw EWriteError();
}

} // namespace fileio
