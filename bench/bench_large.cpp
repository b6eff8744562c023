// Large files and long lines: the time from start-up until the text is shown, peak
// memory, each keystroke's latency, and the save, against a read-and-decode baseline,
// against cp + sync, and against SciTE where it is installed and a display is there,
// all in the same run.
//
//   bench_large            every figure (SciTE's only under an X server)
#include "Unit1.h"
#include "application.h"
#include "benchutil.h"
#include "memoeditor.h"
#include "qtpeer.h"

#include <QApplication>
#include <QTest>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

namespace {

using namespace bench;

// A DAXO text in one line of words, `size` bytes.
std::string OneLine(std::size_t size)
{
    std::string text = DaxoBytes(size, false);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Milliseconds from spawn until the child's first frame (or its printed time).
double SpawnedMs(const std::string& program, const std::string& file, long* peakKiB = nullptr)
{
    const ChildRun run = RunChild({program, file});
    const long long done = std::stoll(run.output);
    if (peakKiB)
        *peakKiB = std::stol(run.output.substr(run.output.find('\n') + 1));
    return double(done - run.startNs) / 1e6;
}

// Starts a program found on the path, its output going nowhere; 0 or the error number.
int SpawnSilenced(pid_t& pid, const std::vector<char*>& argv, char* const* envp)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Runs a command to its end; its exit status.
int Status(std::vector<std::string> args)
{
    pid_t pid = 0;
    if (SpawnSilenced(pid, ArgvOf(args), environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Installed(const char* program)
{
    return Status({"sh", "-c", std::string("command -v ") + program}) == 0;
}

long PeakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

struct EndedEarly : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// SciTE opening the file from start-up: until its window, titled with the file's
// name, is on screen; then its peak memory once it has settled.
double SciteMs(const std::string& file, const std::string& home, long* peakKiB)
{
    std::vector<std::string> args = {"scite", "-check.if.already.open=0", file};
    std::vector<char*> argv = ArgvOf(args);
    std::vector<std::string> env = {"HOME=" + home,
                                    "DISPLAY=" + qEnvironmentVariable("DISPLAY").toStdString(),
                                    "PATH=/usr/bin:/bin"};
    std::vector<char*> envp = ArgvOf(env);
    pid_t pid = 0;
    const long long start = MonotonicNs();
    if (SpawnSilenced(pid, argv, envp.data()) != 0)
        throw std::runtime_error("cannot start scite");
    const std::string name = std::filesystem::path(file).filename().string();
    long long shown = 0;
    int status = 0;
    bool ended = false;
    const long long deadline = start + 60'000'000'000LL;
    while (shown == 0 && !ended && MonotonicNs() < deadline) {
        if (Status({"xdotool", "search", "--onlyvisible", "--name", name}) == 0)
            shown = MonotonicNs();
        else if (::waitpid(pid, &status, WNOHANG) == pid)
            ended = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended)
        throw EndedEarly("SciTE ended before it showed a window (status " +
                         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    *peakKiB = PeakKiB(pid);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (shown == 0)
        throw std::runtime_error("SciTE showed no window within a minute");
    return double(shown - start) / 1e6;
}

// Now and then SciTE cannot connect to the X server, busy with the polls, and ends as
// it starts ("cannot open display"); such a start is tried again, up to three times.
double SciteSample(const std::string& file, const std::string& home, long* peakKiB)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return SciteMs(file, home, peakKiB);
        } catch (const EndedEarly&) {
            if (attempt == 3)
                throw;
        }
    }
}

// Keystrokes on the real form's memo, each timed until it is painted.
Summary Keys(int count, const std::function<void()>& key)
{
    QWidget* memo = EditorOf(Form1->Memo1);
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(TimeMs([&] {
            key();
            memo->repaint();
        }));
    return Summarize(times);
}

bool KeyRow(const char* what, const Summary& keys)
{
    const bool ok = keys.median <= 50 && keys.max <= 100;
    std::printf("| %s | %s | %s | <= 50 ms / <= 100 ms %s |\n", what,
                Measure(keys.median, "ms").c_str(), Measure(keys.max, "ms").c_str(),
                ok ? "ok" : "MISSED");
    std::fflush(stdout);
    return ok;
}

void Load(const std::string& path)
{
    Form1->Memo1->Lines->Text = AnsiString();
    Form1->Memo1->Lines->LoadFromFile(path);
    Form1->Memo1->SetFocus();
    QCoreApplication::processEvents();
    EditorOf(Form1->Memo1)->repaint();
}

} // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const TempDir dir;
    const std::string large = dir.File("large.daxo"), line8 = dir.File("line8.daxo"),
                      line2 = dir.File("line2.daxo"), small = dir.File("small.daxo");
    WriteWholeFile(large, DaxoBytes(std::size_t{64} << 20, true));
    WriteWholeFile(line8, OneLine(std::size_t{8} << 20));
    WriteWholeFile(line2, OneLine(std::size_t{2} << 20));
    WriteWholeFile(small, DaxoBytes(std::size_t{4} << 10, true));
    const int reps = Repetitions();
    bool ok = true;
    std::printf("# Large files (nproc %u, %d repetitions)\n", std::thread::hardware_concurrency(),
                reps);

    // Start-up to text shown, and peak memory.
    const bool scite =
        !qEnvironmentVariableIsEmpty("DISPLAY") && Installed("scite") && Installed("xdotool");
    if (!scite)
        std::printf("\n(SciTE not measured: it needs scite, xdotool and an X server)\n");
    std::printf("\n## From start-up to text shown: startup_open / read_decode, / SciTE\n\n");
    std::printf("| file | baseline | ratio median | min | max | budget | candidate median | "
                "baseline median |\n|---|---|---|---|---|---|---|---|\n");
    const auto row = [&ok](const char* file, const char* baseline, const Figure& f, double budget,
                           const char* unit = "ms") {
        const bool met = f.ratio.median <= budget;
        std::printf("| %s | %s | %.3f | %.3f | %.3f | <= %.2f %s | %s | %s |\n", file, baseline,
                    f.ratio.median, f.ratio.min, f.ratio.max, budget, met ? "ok" : "MISSED",
                    Measure(f.candidate.median, unit).c_str(),
                    Measure(f.baseline.median, unit).c_str());
        std::fflush(stdout);
        ok &= met;
    };
    for (const auto& [path, name] :
         {std::pair{large, "64 MiB, CR LF lines"}, std::pair{line8, "8 MiB in one line"}}) {
        std::vector<double> peaks, scitePeaks;
        const auto ours = [&, path = path] {
            long peak = 0;
            const double ms = SpawnedMs(Sibling("startup_open"), path, &peak);
            peaks.push_back(double(peak) / 1024);
            return ms;
        };
        // (For the one line, start-up alone outweighs reading 8 MiB: no budget to set.)
        if (path == large)
            row(name, "read + decode",
                Interleave(
                    reps, [&, path = path] { return SpawnedMs(Sibling("read_decode"), path); },
                    ours),
                3.0);
        if (!scite)
            continue;
        try {
            const std::size_t ourRuns = peaks.size();
            row(name, "SciTE",
                Interleave(
                    reps,
                    [&, path = path] {
                        long kib = 0;
                        const double ms = SciteSample(path, dir.File(""), &kib);
                        scitePeaks.push_back(double(kib) / 1024);
                        return ms;
                    },
                    ours),
                1.0);
            // Peak memory, run by run against SciTE's.
            Figure memory{
                {},
                Summarize(std::vector<double>(peaks.begin() + long(ourRuns), peaks.end())),
                Summarize(scitePeaks)};
            std::vector<double> ratios;
            for (std::size_t i = 0; i < scitePeaks.size(); ++i)
                ratios.push_back(peaks[ourRuns + i] / scitePeaks[i]);
            memory.ratio = Summarize(ratios);
            row(name, "SciTE, peak memory", memory, 1.0, "MiB");
        } catch (const std::exception& error) {
            std::printf("| %s | SciTE | not measured: %s | | | | | |\n", name, error.what());
            ok = false;
        }
    }

    // Keystrokes, in the real window.
    Application->Initialize();
    QApplication::setQuitOnLastWindowClosed(false);
    Application->CreateForm(Form1);
    Form1->Show();
    QCoreApplication::processEvents();
    MemoEditor* memo = EditorOf(Form1->Memo1);
    const int keys = 41;
    std::printf("\n## Keystrokes, each until painted (%d keys)\n\n", keys);
    std::printf("| case | median | worst | budget |\n|---|---|---|---|\n");
    const auto typeA = [memo] { QTest::keyClick(memo, Qt::Key_A); };

    Load(small);
    ok &= KeyRow("small file", Keys(keys, typeA));

    Load(large);
    ok &= KeyRow("64 MiB, at the start (the first line rewraps)", Keys(keys, typeA));
    memo->SetSelection(memo->Store().Size() / 2, memo->Store().Size() / 2);
    ok &= KeyRow("64 MiB, in the middle", Keys(keys, typeA));
    ok &= KeyRow("64 MiB, page down",
                 Keys(keys, [memo] { QTest::keyClick(memo, Qt::Key_PageDown); }));

    for (const auto& [path, mib] : {std::pair{line8, 8}, std::pair{line2, 2}}) {
        Load(path);
        const std::string click = std::to_string(mib) + " MiB line, first click";
        ok &= KeyRow(click.c_str(), Keys(1, [memo] {
                         QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(60, 30));
                     }));
        memo->SetSelection(memo->Store().Size() / 2, memo->Store().Size() / 2);
        const std::string key = std::to_string(mib) + " MiB line, a key in the middle";
        ok &= KeyRow(key.c_str(), Keys(keys, typeA));
        const std::string down = std::to_string(mib) + " MiB line, down a row";
        ok &= KeyRow(down.c_str(), Keys(keys, [memo] { QTest::keyClick(memo, Qt::Key_Down); }));
    }

    // Save against cp + sync of the same bytes.
    Load(large);
    const std::string saved = dir.File("saved.daxo"), copied = dir.File("copied.daxo");
    PrintHeader("64 MiB save: Memo1->Lines->SaveToFile / cp + sync");
    const Figure save = Interleave(
        reps,
        [&] {
            return TimeMs([&] {
                if (Status({"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", large, copied}) != 0)
                    throw std::runtime_error("cp failed");
            });
        },
        [&] { return TimeMs([&] { Form1->Memo1->Lines->SaveToFile(saved); }); },
        [&] {
            ::unlink(saved.c_str());
            ::unlink(copied.c_str());
        });
    if (PlainRead(saved) != PlainRead(large))
        throw std::runtime_error("the memo saved other bytes than it opened");
    ok &= PrintRow("save", true, 64, save, 1.5);
    Application->Finalize();
    return ok ? 0 : 1;
}
