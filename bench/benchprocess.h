#pragma once

// The benchmarks' own processes: started with posix_spawn, their output read or sent
// nowhere, and ended with the object that started them.

#include "benchutil.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern "C" char** environ;

namespace bench {

class Pipe
{
public:
    Pipe()
    {
        if (::pipe2(fds_, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int Read() const { return fds_[0]; }
    int Write() const { return fds_[1]; }
    void CloseRead() { Close(fds_[0]); }
    void CloseWrite() { Close(fds_[1]); }

private:
    static void Close(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int fds_[2] = {-1, -1};
};

// The strings as the null-ended array that posix_spawn takes; they must outlive it.
inline std::vector<char*> ArgvOf(std::vector<std::string>& strings)
{
    std::vector<char*> argv;
    for (std::string& string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    return argv;
}

// How a process is started.
struct Spawn
{
    std::vector<std::string> args{}; // the program (found on the path) and its arguments
    std::vector<std::string> env{};  // NAME=value, before this process's own, so they win
    bool inherit = true;             // this process's environment after env; false: env alone
    bool pipeOutput = false;         // its standard output read through Output(); else nowhere
    bool showErrors = false;         // its standard error this process's; else nowhere
};

// A process of ours, killed with the object unless it has ended.
class Process
{
public:
    explicit Process(Spawn spawn)
    {
        if (spawn.inherit)
            for (char** variable = environ; *variable; ++variable)
                spawn.env.emplace_back(*variable);
        std::vector<char*> argv = ArgvOf(spawn.args), envp = ArgvOf(spawn.env);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (spawn.pipeOutput)
            posix_spawn_file_actions_adddup2(&actions, out_.Write(), 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (!spawn.showErrors)
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        startNs_ = MonotonicNs();
        const int error = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        out_.CloseWrite();
        if (error != 0) {
            pid_ = 0;
            throw std::runtime_error("cannot start " + spawn.args[0]);
        }
    }
    ~Process()
    {
        if (pid_ == 0)
            return;
        ::kill(pid_, SIGKILL);
        Wait();
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }             // 0 once it has ended
    long long StartNs() const { return startNs_; } // CLOCK_MONOTONIC just before the spawn
    int Output() const { return out_.Read(); }     // with pipeOutput

    // All it writes to its standard output, until it closes it.
    std::string ReadOutput()
    {
        std::string output;
        char buffer[256];
        for (ssize_t n; (n = ::read(out_.Read(), buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            output.append(buffer, std::size_t(n));
        }
        return output;
    }

    // Whether it has yet to end; once it has, Wait() tells how.
    bool Running()
    {
        int status = 0;
        if (pid_ == 0 || ::waitpid(pid_, &status, WNOHANG) != pid_)
            return pid_ != 0;
        Ended(status);
        return false;
    }

    // Its exit status, once it has ended (-1 when a signal ended it).
    int Wait()
    {
        int status = 0;
        if (pid_ != 0) {
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            Ended(status);
        }
        return exitStatus_;
    }

private:
    void Ended(int status)
    {
        pid_ = 0;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    Pipe out_;
    pid_t pid_ = 0;
    int exitStatus_ = -1;
    long long startNs_ = 0;
};

// Runs a program to its end, its output going nowhere; its exit status.
inline int ExitStatus(std::vector<std::string> args)
{
    return Process({.args = std::move(args)}).Wait();
}

struct ChildRun
{
    long long startNs = 0; // CLOCK_MONOTONIC just before the spawn
    std::string output;    // its standard output
};

// Runs a program with the environment of this one, its errors shown, and collects what it
// prints; throws unless it ends with status 0.
inline ChildRun RunChild(std::vector<std::string> args)
{
    Process process({.args = args, .pipeOutput = true, .showErrors = true});
    ChildRun run{process.StartNs(), process.ReadOutput()};
    if (process.Wait() != 0)
        throw std::runtime_error(args[0] + " failed");
    return run;
}
// The program's entry reads the command line itself and refuses the options it does not
// know, so a benchmark that builds the program's window keeps its own out of it: given any,
// it starts itself again with them in OVRESTAL_BENCH_ARGS (one a line) and none on the
// command line, and takes them from there. The programs it starts do not inherit them.
inline std::vector<std::string> OwnArguments(int argc, char** argv)
{
    constexpr const char* variable = "OVRESTAL_BENCH_ARGS";
    if (argc > 1) {
        std::string lines;
        for (int i = 1; i < argc; ++i) {
            if (std::strchr(argv[i], '\n'))
                throw std::invalid_argument(std::string("a line break in ") + argv[i]);
            lines += std::string(argv[i]) + '\n';
        }
        ::setenv(variable, lines.c_str(), 1);
        char* alone[] = {argv[0], nullptr};
        ::execv("/proc/self/exe", alone);
        throw std::runtime_error(std::string("cannot start again: ") + std::strerror(errno));
    }
    std::vector<std::string> arguments;
    if (const char* given = std::getenv(variable)) {
        for (std::string_view rest = given; !rest.empty();) {
            const std::size_t end = rest.find('\n');
            arguments.emplace_back(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        ::unsetenv(variable);
    }
    return arguments;
}

// Where this program's sibling programs are.
inline std::string Sibling(const char* name)
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

} // namespace bench
