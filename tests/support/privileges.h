#pragma once

// Faults made for real: root without its overriding capabilities, another user, a lock
// held by another program, a file-size limit.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// Root reads and writes through permission bits; without these two capabilities it
// meets them like any user. Nothing to do for a user who lacks them anyway. Only the
// calling thread is affected, from construction to destruction.
class DacCapabilitiesDropped
{
public:
    DacCapabilitiesDropped();
    ~DacCapabilitiesDropped();
    DacCapabilitiesDropped(const DacCapabilitiesDropped&) = delete;
    DacCapabilitiesDropped& operator=(const DacCapabilitiesDropped&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2] = {};
    bool active_ = false;
};

// Another program holding a lock on a file, of the kind programs take: flock, a POSIX
// record lock (fcntl, or lockf as office suites take it) or an open-file-description
// lock. It runs until its input is closed, so nothing of it outlives the holder.
enum class LockKind
{
    Flock,
    Posix,
    Lockf,
    Ofd
};

class LockHolder
{
public:
    LockHolder(const QString& path, bool exclusive, LockKind kind = LockKind::Flock);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // True once the lock is really held: a lock that conflicts with it fails.
    bool WaitUntilHeld();

private:
    QProcess process_;
};

// Whether fs.protected_symlinks is on, as the machine has it. Tests never change it: the
// setting is the whole machine's, and no namespace has one of its own.
bool SymlinksProtected();

// A full disk, as far as this process can tell: writes past `limit` bytes fail with
// EFBIG (SIGXFSZ ignored) until the limit is lifted again.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Active() const { return active_; }

private:
    rlimit saved_{};
    struct sigaction savedAction_ = {};
    bool active_ = false;
};

// Another user by number, as setpriv(1) makes one: no account is needed. Root may stay
// root with fewer capabilities through `setprivOptions` ("--bounding-set=-fowner").
struct OtherUser
{
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups; // supplementary
    QStringList setprivOptions;
};

// Runs `program` as `user` until it ends (at most a minute); its exit code, or -1 when
// it did not run or end in time. `output` gets what it wrote to its standard output.
int RunAs(const OtherUser& user, const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment, QByteArray* output = nullptr);

// A file system of the given type (btrfs, exfat, ext4) made on an image file and
// mounted on a folder, for what the file systems at hand lack; unmounted and removed
// when this goes. Needs root, the type's mkfs and the kernel's (or FUSE's) driver: where
// one is missing, Reason() says which.
class LoopFileSystem
{
public:
    LoopFileSystem(const QString& type, int megabytes);
    ~LoopFileSystem();
    LoopFileSystem(const LoopFileSystem&) = delete;
    LoopFileSystem& operator=(const LoopFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    QString Reason() const { return reason_; }
    QString Path() const { return folder_.path() + "/mount"; }

private:
    QTemporaryDir folder_;
    QString device_;
    QString reason_;
    bool mounted_ = false;
};

// Puts this process (and the processes it starts) into a mount namespace of its own,
// so that nothing it mounts outlives it or is seen by others. False where it cannot.
bool PrivateMounts();
