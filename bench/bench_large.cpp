// Large files and long lines: the time from start-up until the text is shown, peak
// memory, each keystroke's latency, and the save, against a read-and-decode baseline,
// against cp + sync, and against SciTE where it is installed and a display is there,
// all in the same run.
//
//   bench_large            every figure (SciTE's only under an X server)
//   bench_large --keys     the keystrokes and the memory after edits alone
//   bench_large --save     the save alone
//   bench_large --memory FILE
//                          (the memory figure's own process)
#include "Unit1.h"
#include "application.h"
#include "benchprocess.h"
#include "benchutil.h"
#include "memoeditor.h"
#include "qtext.h"
#include "qtpeer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <fstream>
#include <optional>
#include <thread>
#include <tuple>

namespace {

using namespace bench;

// Milliseconds from spawn until the child's first frame (or its printed time).
double SpawnedMs(std::vector<std::string> args, long* peakKiB = nullptr)
{
    const ChildRun run = RunChild(std::move(args));
    const long long done = std::stoll(run.output);
    if (peakKiB)
        *peakKiB = std::stol(run.output.substr(run.output.find('\n') + 1));
    return double(done - run.startNs) / 1e6;
}

bool Installed(const char* program)
{
    return ExitStatus({"sh", "-c", std::string("command -v ") + program}) == 0;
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
    // Its pipes for other programs in the folder too, which goes with the run.
    Process scite(
        {.args = {"scite", "-check.if.already.open=0", file},
         .env = {"HOME=" + home, "TMPDIR=" + home,
                 "DISPLAY=" + qEnvironmentVariable("DISPLAY").toStdString(), "PATH=/usr/bin:/bin"},
         .inherit = false});
    const std::string name = std::filesystem::path(file).filename().string();
    long long shown = 0;
    bool ended = false;
    const long long deadline = scite.StartNs() + 60'000'000'000LL;
    while (shown == 0 && !ended && MonotonicNs() < deadline) {
        if (ExitStatus({"xdotool", "search", "--onlyvisible", "--name", name}) == 0)
            shown = MonotonicNs();
        else if (!scite.Running())
            ended = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended)
        throw EndedEarly("SciTE ended before it showed a window (status " +
                         std::to_string(scite.Wait()) + ")");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    *peakKiB = PeakKiB(scite.Pid());
    if (shown == 0)
        throw std::runtime_error("SciTE showed no window within a minute");
    return double(shown - scite.StartNs()) / 1e6;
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

// Keystrokes, each timed until it is painted.
Summary Keys(QWidget* painted, int count, const std::function<void()>& key)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(TimeMs([&] {
            key();
            painted->repaint();
        }));
    return Summarize(times);
}

// A key shows within one frame at 60 Hz, however large the text.
constexpr double FrameMs = 16;

// One row: the memo's figures, and Qt's own editor's on the same text where measured.
bool KeyRow(const char* what, const Summary& keys, const std::optional<Summary>& plain = {})
{
    const bool ok = keys.max <= FrameMs;
    std::printf("| %s | %s | %s | %s | %s | worst <= %.0f ms %s |\n", what,
                Measure(keys.median, "ms").c_str(), Measure(keys.max, "ms").c_str(),
                plain ? Measure(plain->median, "ms").c_str() : "-",
                plain ? Measure(plain->max, "ms").c_str() : "-", FrameMs, ok ? "ok" : "MISSED");
    std::fflush(stdout);
    return ok;
}

// The resident size now, in MiB.
double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / double(1 << 20);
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

// The save command as a user gives it: the button, the name typed in the save dialog and
// Return; timed from Return until the command is done.
double SaveFromDialogMs(const std::string& path)
{
    double returned = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!name || !dialog->isVisible())
            return;
        poll.stop();
        name->setText(QString::fromStdString(path));
        returned = NowMs();
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll.start();
    QTest::mouseClick(WidgetOf(Form1->Button2), Qt::LeftButton);
    const double done = NowMs();
    if (returned == 0)
        throw std::runtime_error("the save dialog did not show");
    return done - returned;
}

// The memory figure's own process: resident MiB once the file is open, after the edits,
// and once they are all undone.
int MemoryChild(const char* path)
{
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->Show();
    QCoreApplication::processEvents();
    MemoEditor* memo = EditorOf(Form1->Memo1);
    Load(path);
    const double opened = ResidentMiB();
    Scatter(memo->Store().Size(), [memo](std::size_t pos, const char* bytes) {
        memo->ReplaceText(pos, pos, QString::fromLatin1(bytes));
    });
    memo->repaint();
    const double edited = ResidentMiB();
    while (memo->CanUndo())
        memo->Undo();
    memo->repaint();
    std::printf("%f %f %f\n", opened, edited, ResidentMiB());
    std::fflush(stdout);
    std::_Exit(0); // tearing down a large text tells nothing
}

int main(int argc, char** argv)
{
    const std::vector<std::string> own = OwnArguments(argc, argv);
    if (own.size() == 2 && own[0] == "--memory") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return MemoryChild(own[1].c_str());
    }
    const std::string only = own.empty() ? "" : own[0]; // --keys or --save: that part alone
    const bool keysAlone = only == "--keys", saveAlone = only == "--save";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const TempDir dir;
    const std::string large = dir.File("large.daxo"), line8 = dir.File("line8.daxo"),
                      line2 = dir.File("line2.daxo"), small = dir.File("small.daxo"),
                      line4k = dir.File("line4k.daxo");
    WriteWholeFile(large, DaxoBytes(std::size_t{64} << 20, true));
    WriteWholeFile(line8, OneLine(std::size_t{8} << 20));
    WriteWholeFile(line2, OneLine(std::size_t{2} << 20));
    WriteWholeFile(small, DaxoBytes(std::size_t{4} << 10, true));
    WriteWholeFile(line4k, OneLine((std::size_t{4} << 10) - 64)); // whole after 41 keys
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
        if (!only.empty())
            break;
        std::vector<double> peaks, scitePeaks;
        const auto ours = [&, path = path] {
            long peak = 0;
            ::setenv("OVRESTAL_BENCH_OPEN", path.c_str(), 1);
            const double ms = SpawnedMs({Sibling("startup_open")}, &peak);
            peaks.push_back(double(peak) / 1024);
            return ms;
        };
        const auto baseline = [&, path = path] {
            return SpawnedMs({Sibling("read_decode"), path});
        };
        // (For the one line, start-up alone outweighs reading 8 MiB: no budget to set.)
        if (path == large)
            row(name, "read + decode", Interleave(reps, baseline, ours), 3.0);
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

    Application->Initialize();
    QApplication::setQuitOnLastWindowClosed(false);
    Application->CreateForm(Form1);
    Form1->Show();
    QCoreApplication::processEvents();
    MemoEditor* memo = EditorOf(Form1->Memo1);
    if (!saveAlone) {
        // Keystrokes, in the real window, and in a QPlainTextEdit of the memo's size, font and
        // wrapping, given the same texts and the same keys (fewer where it takes seconds).
        auto plainOwner = std::make_unique<QPlainTextEdit>(); // gone before Qt is
        QPlainTextEdit& plain = *plainOwner;
        plain.setFont(memo->font());
        plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain.resize(memo->size());
        plain.show();
        const auto loadPlain = [&plain](const std::string& path) {
            plain.setPlainText(FromAnsi(PlainRead(path)).remove(u'\r'));
            plain.setFocus();
            QCoreApplication::processEvents();
            plain.viewport()->repaint();
        };
        const auto plainTo = [&plain](int pos) {
            QTextCursor cursor = plain.textCursor();
            cursor.setPosition(pos);
            plain.setTextCursor(cursor);
        };
        const int keys = 41, plainKeys = 5;
        std::printf(
            "\n## Keystrokes, each until painted (%d keys; %d in QPlainTextEdit on the large "
            "texts)\n\n",
            keys, plainKeys);
        std::printf("| case | median | worst | QPlainTextEdit median | worst | budget |\n"
                    "|---|---|---|---|---|---|\n");
        const auto press = [](QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            return [widget, key, modifiers] { QTest::keyClick(widget, key, modifiers); };
        };
        QWidget* const shown = memo->viewport();
        QWidget* const plainShown = plain.viewport();

        Load(small);
        loadPlain(small);
        {
            const Summary ours = Keys(shown, keys, press(memo, Qt::Key_A));
            ok &= KeyRow("4 KiB file", ours, Keys(plainShown, keys, press(&plain, Qt::Key_A)));
        }
        {
            // About the longest line laid out whole.
            Load(line4k);
            loadPlain(line4k);
            const std::size_t middle = memo->Store().Size() / 2;
            memo->SetSelection(middle, middle);
            plainTo(int(middle));
            const Summary ours = Keys(shown, keys, press(memo, Qt::Key_A));
            ok &= KeyRow("4 KiB line, a key in the middle", ours,
                         Keys(plainShown, keys, press(&plain, Qt::Key_A)));
        }

        for (const auto& [path, mib] : {std::pair{line8, 8}, std::pair{line2, 2}}) {
            Load(path);
            const std::string name = std::to_string(mib) + " MiB line, ";
            ok &=
                KeyRow((name + "first click").c_str(), Keys(shown, 1, [memo] {
                           QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(60, 30));
                       }));
            const std::size_t middle = memo->Store().Size() / 2;
            memo->SetSelection(middle, middle);
            const bool withPlain = mib == 2; // the 8 MiB line takes Qt's editor minutes a key
            if (withPlain) {
                loadPlain(path);
                plainTo(int(middle));
            }
            for (const auto& [what, key, modifiers] :
                 {std::tuple{"a key in the middle", Qt::Key_A, Qt::KeyboardModifiers{}},
                  std::tuple{"Return", Qt::Key_Return, Qt::KeyboardModifiers{}},
                  std::tuple{"Backspace", Qt::Key_Backspace, Qt::KeyboardModifiers{}},
                  std::tuple{"Ctrl+Z", Qt::Key_Z, Qt::KeyboardModifiers{Qt::ControlModifier}},
                  std::tuple{"down a row", Qt::Key_Down, Qt::KeyboardModifiers{}},
                  std::tuple{"page down", Qt::Key_PageDown, Qt::KeyboardModifiers{}},
                  std::tuple{"page up", Qt::Key_PageUp, Qt::KeyboardModifiers{}}}) {
                const Summary ours = Keys(shown, keys, press(memo, key, modifiers));
                std::optional<Summary> theirs;
                if (withPlain)
                    theirs = Keys(plainShown, plainKeys, press(&plain, key, modifiers));
                ok &= KeyRow((name + what).c_str(), ours, theirs);
            }
            if (mib == 8) {
                // Selecting the line with a triple-click deep in it: at its end.
                const std::size_t end = memo->Store().Size();
                memo->SetSelection(end, end);
                QWidget* view = memo->viewport();
                const QPoint at(60, 30);
                std::vector<double> doubles, thirds;
                for (int i = 0; i < 5; ++i) {
                    doubles.push_back(TimeMs([&] {
                        QTest::mouseDClick(view, Qt::LeftButton, {}, at);
                        view->repaint();
                    }));
                    thirds.push_back(TimeMs([&] {
                        QTest::mouseClick(view, Qt::LeftButton, {}, at);
                        view->repaint();
                    }));
                    if (memo->Caret() != end || memo->Anchor() + (1 << 20) > end)
                        throw std::runtime_error("the triple-click did not select the line");
                }
                ok &= KeyRow((name + "a double-click at its end").c_str(), Summarize(doubles));
                ok &= KeyRow((name + "the third click, the line selected").c_str(),
                             Summarize(thirds));
            }
        }

        Load(large);
        loadPlain(large);
        ok &= KeyRow("64 MiB, at the start (the first line rewraps)",
                     Keys(shown, keys, press(memo, Qt::Key_A)),
                     Keys(plainShown, plainKeys, press(&plain, Qt::Key_A)));
        const std::size_t middle = memo->Store().Size() / 2;
        memo->SetSelection(middle, middle);
        plainTo(plain.document()->characterCount() / 2);
        ok &= KeyRow("64 MiB, in the middle", Keys(shown, keys, press(memo, Qt::Key_A)),
                     Keys(plainShown, plainKeys, press(&plain, Qt::Key_A)));
        ok &= KeyRow("64 MiB, page down", Keys(shown, keys, press(memo, Qt::Key_PageDown)),
                     Keys(plainShown, plainKeys, press(&plain, Qt::Key_PageDown)));

        // After 50 000 edits spread over the text.
        Scatter(memo->Store().Size(), [memo](std::size_t pos, const char* bytes) {
            memo->ReplaceText(pos, pos, QString::fromLatin1(bytes));
        });
        Scatter(std::size_t(plain.document()->characterCount() - 1), [&plain](std::size_t pos,
                                                                              const char* bytes) {
            QTextCursor cursor(plain.document());
            cursor.setPosition(int(pos));
            cursor.insertText(bytes[0] == '\r' ? QStringLiteral("\n") : QString::fromLatin1(bytes));
        });
        memo->SetSelection(middle, middle);
        plainTo(plain.document()->characterCount() / 2);
        for (const auto& [what, key, modifiers] :
             {std::tuple{"Ctrl+Z (each an edit elsewhere)", Qt::Key_Z,
                         Qt::KeyboardModifiers{Qt::ControlModifier}},
              std::tuple{"a key in the middle", Qt::Key_A, Qt::KeyboardModifiers{}},
              std::tuple{"Return", Qt::Key_Return, Qt::KeyboardModifiers{}}}) {
            const std::string name = std::string("64 MiB after 50 000 edits, ") + what;
            ok &= KeyRow(name.c_str(), Keys(shown, keys, press(memo, key, modifiers)),
                         Keys(plainShown, plainKeys, press(&plain, key, modifiers)));
        }

        plainOwner.reset();

        // Memory: every edit undone, against the memory once the file was open, in a
        // process of its own.
        {
            const std::string out = RunChild({Sibling("bench_large"), "--memory", large}).output;
            double opened = 0, edited = 0, undone = 0;
            if (std::sscanf(out.c_str(), "%lf %lf %lf", &opened, &edited, &undone) != 3)
                throw std::runtime_error("no memory sample");
            const bool memoryOk = undone <= 1.25 * opened;
            std::printf(
                "\n## Memory of the program, resident, 64 MiB\n\n| when | MiB | against "
                "opened | budget |\n|---|---|---|---|\n| opened | %.0f | 1 | |\n"
                "| after 50 000 edits | %.0f | %.3f | |\n| every edit undone | %.0f | %.3f | "
                "<= 1.25 %s |\n",
                opened, edited, edited / opened, undone, undone / opened,
                memoryOk ? "ok" : "MISSED");
            std::fflush(stdout);
            ok &= memoryOk;
        }
    }
    if (!keysAlone) {
        // Save against cp + sync of the same bytes: from Return in the save dialog until
        // the command is done (the file flushed to the disk).
        Load(large);
        const std::string saved = dir.File("saved.daxo"), copied = dir.File("copied.daxo");
        PrintHeader("64 MiB save, from Return in the dialog: the save command / cp + sync");
        const Figure save = Interleave(
            reps,
            [&] {
                return TimeMs([&] {
                    if (ExitStatus(
                            {"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", large, copied}) != 0)
                        throw std::runtime_error("cp failed");
                });
            },
            [&] { return SaveFromDialogMs(saved); },
            [&] {
                // What the event loop does after a command: the dialog goes.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                ::unlink(saved.c_str());
                ::unlink(copied.c_str());
            });
        if (PlainRead(saved) != PlainRead(large))
            throw std::runtime_error("the memo saved other bytes than it opened");
        ok &= PrintRow("save", true, 64, save, 1.2);
    }
    Application->Finalize();
    return ok ? 0 : 1;
}
