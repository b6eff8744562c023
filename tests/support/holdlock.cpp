// Another program holding a lock on a file, of the kind named, until its input ends:
//   holdlock flock|posix|lockf|ofd shared|exclusive FILE
// It says "held" on its output once it holds the lock.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const char* kind = argv[1];
    const bool exclusive = std::strcmp(argv[2], "exclusive") == 0;
    const int fd = ::open(argv[3], exclusive ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return 1;
    struct flock range = {};
    range.l_type = exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    bool held = false;
    if (std::strcmp(kind, "flock") == 0)
        held = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH) == 0;
    else if (std::strcmp(kind, "posix") == 0)
        held = ::fcntl(fd, F_SETLKW, &range) == 0;
    else if (std::strcmp(kind, "lockf") == 0)
        held = exclusive && ::lockf(fd, F_LOCK, 0) == 0;
    else if (std::strcmp(kind, "ofd") == 0)
        held = ::fcntl(fd, F_OFD_SETLKW, &range) == 0;
    if (!held)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
