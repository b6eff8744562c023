/*
 * Makes real failure conditions for tests and undoes them. The classes that change process state
 * keep what they found in their constructors, and their destructors put it back only where the
 * change took effect, so objects of these must be destroyed in reverse order of construction.
 * LockHolder and RunAs instead put the condition into a child process. LoopFileSystem builds its
 * mount step by step through Succeeds, keeping the first failure as its reason; its destructor
 * takes down whatever steps were reached.
 */
#include "privileges.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

DacCapabilitiesDropped::DacCapabilitiesDropped()
{
    // Version 3 carries 64 capability bits in two 32-bit halves, hence the arrays of two. A pid of
    // 0 means the calling thread.
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) != 0)
        return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    // Both capabilities are numbered below 32, so they sit in the first half. Only the effective
    // set is cleared: they stay permitted, which is what lets the destructor raise them again.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
}

DacCapabilitiesDropped::~DacCapabilitiesDropped()
{
    if (active_)
        ::syscall(SYS_capset, &header_, saved_);
}

LockHolder::LockHolder(const QString& path, bool exclusive, LockKind kind)
{
    // Indexed by LockKind, so the names must keep the order of its enumerators.
    static const char* const Kinds[] = {"flock", "posix", "lockf", "ofd"};
    process_.start(OVRESTAL_HOLDLOCK,
                   {Kinds[static_cast<int>(kind)], exclusive ? "exclusive" : "shared", path});
}

LockHolder::~LockHolder()
{
    // End of input ends the helper's read loop, and its lock goes when it exits. Killing it is for
    // a helper that does not react within five seconds.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool LockHolder::WaitUntilHeld()
{
    QElapsedTimer timer;
    timer.start();
    // Waits in short slices so that a helper that exits early, unable to lock, ends the wait at
    // once rather than after ten seconds.
    while (!process_.canReadLine() && process_.state() != QProcess::NotRunning &&
           timer.elapsed() < 10000)
        process_.waitForReadyRead(100);
    return process_.canReadLine() && process_.readLine() == "held\n";
}

bool SymlinksProtected()
{
    QFile setting("/proc/sys/fs/protected_symlinks");
    char value = '0';
    return setting.open(QIODevice::ReadOnly) && setting.getChar(&value) && value != '0';
}

FileSizeLimit::FileSizeLimit(rlim_t limit)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error.
    sigaction(SIGXFSZ, &ignore, &savedAction_);
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
        return;
    rlimit reduced = saved_;
    // Only the soft limit is lowered. With the hard one untouched, even an unprivileged process
    // may raise it again.
    reduced.rlim_cur = limit;
    active_ = setrlimit(RLIMIT_FSIZE, &reduced) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes first: were the signal's action restored before it, a write in between could
    // end the process.
    if (active_)
        setrlimit(RLIMIT_FSIZE, &saved_);
    sigaction(SIGXFSZ, &savedAction_, nullptr);
}

int RunAs(const OtherUser& user, const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment, QByteArray* output)
{
    QStringList groups;
    for (const gid_t group : user.groups)
        groups += QString::number(group);
    QStringList options{"--reuid=" + QString::number(user.uid),
                        "--regid=" + QString::number(user.gid)};
    // setpriv wants to be told what becomes of the supplementary groups when it changes the group,
    // so an empty list is stated outright.
    options += groups.isEmpty() ? QStringList{"--clear-groups"}
                                : QStringList{"--groups=" + groups.join(',')};
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("setpriv",
                  options + user.setprivOptions + QStringList{"--", program} + arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    // A program ended by a signal has no exit code of its own and counts as -1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

namespace {

bool Succeeds(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    if (output)
        *output = process.readAll().trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool KernelHas(const QString& type)
{
    QFile known("/proc/filesystems");
    // Lines read "nodev", tab, name or just tab, name. The tab and newline make the whole name
    // match: "ext" is not found in the line for "ext4".
    return known.open(QIODevice::ReadOnly) &&
           known.readAll().contains(QByteArray("\t") + type.toUtf8() + '\n');
}

} // namespace

bool PrivateMounts()
{
    // A new namespace still shares mount events with the old one where mounts are shared; making
    // everything below "/" private stops that.
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

LoopFileSystem::LoopFileSystem(const QString& type, int megabytes)
{
    const bool fuse = type == "exfat" && !KernelHas(type);
    const QString mkfs = "mkfs." + type;
    if (::geteuid() != 0) {
        reason_ = "needs root, to mount a file system";
    } else if (QStandardPaths::findExecutable(mkfs, {"/usr/sbin", "/sbin", "/usr/bin"}).isEmpty()) {
        reason_ = "no " + mkfs + " here";
    } else if (fuse && (!QFileInfo::exists("/dev/fuse") ||
                        QStandardPaths::findExecutable("mount.exfat-fuse",
                                                       {"/usr/sbin", "/sbin", "/usr/bin"})
                            .isEmpty())) {
        reason_ = "the kernel has no " + type + ", and there is no FUSE driver for it";
    } else if (!fuse && !KernelHas(type)) {
        reason_ = "the kernel has no " + type;
    }
    if (!reason_.isEmpty())
        return;
    const QString image = folder_.path() + "/image";
    QByteArray said;
    if (!QDir(folder_.path()).mkdir("mount") ||
        !Succeeds("truncate", {"-s", QString("%1M").arg(megabytes), image}) ||
        !Succeeds(mkfs, {image}, &said)) {
        reason_ = mkfs + " failed: " + QString::fromUtf8(said);
        return;
    }
    QByteArray device;
    if (!Succeeds("losetup", {"--find", "--show", image}, &device)) {
        reason_ = "no loop device: " + QString::fromUtf8(device);
        return;
    }
    // Kept before mounting, so the destructor detaches the device even when the mount fails.
    device_ = QString::fromUtf8(device);
    mounted_ = fuse ? Succeeds("mount.exfat-fuse", {device_, Path()}, &said)
                    : Succeeds("mount", {"-t", type, device_, Path()}, &said);
    if (!mounted_)
        reason_ = "cannot mount " + type + ": " + QString::fromUtf8(said);
}

LoopFileSystem::~LoopFileSystem()
{
    // The order matters: unmount, detach, and only then, as a member, the temporary folder is
    // removed with the image in it.
    if (mounted_)
        Succeeds("umount", {Path()});
    if (!device_.isEmpty())
        Succeeds("losetup", {"-d", device_});
}
