// Start-up, the open and the save as a user meets them, timed from outside the program
// in an X server, each against its baseline in the same run:
//
//   start-up  `Ovrestal FILE` (4 KiB) from its start until its first frame is on screen,
//             against `bare_window FILE`, a plain Qt window with the same controls and
//             the text in a QPlainTextEdit of the memo's size;
//   open      `Ovrestal FILE` from its start until the text is on screen, against
//             `read_whole FILE`, which reads the file into memory and ends;
//   save      from Return sent as a key to the save dialog (which proposes the opened
//             file) until the new file is whole under that name, against `cp` of the
//             same bytes to a new name and `sync` of the copy (the stricter baseline:
//             cp over an old file pays for freeing its blocks, as the save does).
//
// What is on screen is what the X server's DAMAGE extension reports on the root window:
// a damaged rectangle of at least FrameSide pixels each way is a window's frame (the
// cursor's are smaller). What is on disk is what inotify reports of the folder, checked
// with stat. Run it in an X server of its own, pinned as the figures are read
// (`taskset -c 0,1 bash scripts/bench.sh`).
//
//   bench_outside [startup|open|save]...   the figures named (all by default); exits
//                                          non-zero when a median misses its budget
#include "benchprocess.h"
#include "benchutil.h"
#include "xconnection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/inotify.h>
#include <thread>

#ifndef OVRESTAL_PROGRAM
#error "OVRESTAL_PROGRAM names the program's binary"
#endif

namespace {

using namespace bench;

// A damaged rectangle at least this wide and tall is a window painting.
constexpr int FrameSide = 64;
// Nothing painted or mapped for this long: the screen is still.
constexpr long long QuietNs = 200'000'000;
constexpr long long WaitNs = 120'000'000'000LL;

// Where the form puts its controls, from its resource: the memo and "Изменить данные".
constexpr int MemoLeft = 8, MemoTop = 112, MemoWidth = 321, MemoHeight = 97;
constexpr int ChangeX = 64 + 129 / 2, ChangeY = 240 + 25 / 2;

struct ScreenEvent
{
    enum Kind
    {
        Frame,
        Mapped
    } kind;
    long long ns;         // CLOCK_MONOTONIC when it was read
    Window window = None; // the window mapped
};

// The whole screen as this program sees it: what is painted and mapped on it.
class XScreen : public XConnection
{
public:
    XScreen()
    {
        XSelectInput(display(), Root(), SubstructureNotifyMask);
        XDamageCreate(display(), Root(), XDamageReportRawRectangles);
        XSync(display(), False);
    }

    // The next frame painted or window mapped before the deadline (CLOCK_MONOTONIC ns).
    std::optional<ScreenEvent> Next(long long deadline)
    {
        return NextEvent(deadline, [this](const XEvent& event) -> std::optional<ScreenEvent> {
            if (event.type == MapNotify)
                return ScreenEvent{ScreenEvent::Mapped, MonotonicNs(), event.xmap.window};
            const XDamageNotifyEvent* notify = Damage(event);
            if (notify && notify->area.width >= FrameSide && notify->area.height >= FrameSide)
                return ScreenEvent{ScreenEvent::Frame, MonotonicNs()};
            return std::nullopt;
        });
    }

    // Waits until nothing has been painted or mapped for `quiet` ns.
    void Settle(long long quiet = QuietNs)
    {
        WaitQuiet(quiet, WaitNs, "the screen never stood still",
                  [this](long long deadline) { return Next(deadline); });
    }

    // A window newly mapped, at least this large; 0 when it is another.
    bool Large(Window window, int width, int height)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display(), window, &attributes) && attributes.width >= width &&
               attributes.height >= height;
    }

    // Whether the memo of the form in `window` shows text: dark pixels, more than a caret
    // has, inside its frame.
    bool MemoShowsText(Window window)
    {
        int x = 0, y = 0;
        Window child = None;
        XTranslateCoordinates(display(), window, Root(), MemoLeft + 4, MemoTop + 4, &x, &y, &child);
        const auto destroy = [](XImage* image) { XDestroyImage(image); };
        const std::unique_ptr<XImage, decltype(destroy)> image(
            XGetImage(display(), Root(), x, y, MemoWidth - 8, MemoHeight - 8, AllPlanes, ZPixmap),
            destroy);
        if (!image)
            return false;
        int dark = 0;
        for (int row = 0; row < image->height; ++row)
            for (int column = 0; column < image->width; ++column) {
                const unsigned long pixel = XGetPixel(image.get(), column, row);
                dark += ((pixel >> 16) & 0xFF) < 96 && ((pixel >> 8) & 0xFF) < 96 &&
                        (pixel & 0xFF) < 96;
            }
        return dark > 60;
    }
};

double MsSince(long long start, long long ns)
{
    return double(ns - start) / 1e6;
}

// From the start of a program until its window's first frame is on screen.
double FirstFrameMs(XScreen& screen, const std::vector<std::string>& args)
{
    screen.Settle();
    const long long start = MonotonicNs();
    const Process process({.args = args});
    while (const auto event = screen.Next(start + WaitNs))
        if (event->kind == ScreenEvent::Frame)
            return MsSince(start, event->ns);
    throw std::runtime_error(args[0] + " painted nothing");
}

// From the start of the program with FILE until the memo's text is on screen.
double TextShownMs(XScreen& screen, const std::string& file)
{
    screen.Settle();
    const long long start = MonotonicNs();
    const Process process({.args = {OVRESTAL_PROGRAM, file}});
    Window window = None;
    while (const auto event = screen.Next(start + WaitNs)) {
        if (event->kind == ScreenEvent::Mapped && !window && screen.Large(event->window, 200, 200))
            window = event->window;
        else if (event->kind == ScreenEvent::Frame && window && screen.MemoShowsText(window))
            return MsSince(start, event->ns);
    }
    throw std::runtime_error("the program showed no text");
}

// From the start of a process until it has ended.
double RunMs(const std::vector<std::string>& args)
{
    const long long start = MonotonicNs();
    if (ExitStatus(args) != 0)
        throw std::runtime_error(args[0] + " failed");
    return MsSince(start, MonotonicNs());
}

// The folder's changes as inotify reports them.
class FolderWatch
{
public:
    explicit FolderWatch(const std::string& folder) : fd_(::inotify_init1(IN_CLOEXEC))
    {
        if (fd_ < 0 ||
            ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE) < 0)
            throw std::runtime_error("cannot watch " + folder);
    }
    ~FolderWatch() { ::close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // When `done` first holds after a change to `name`, checked at each such change.
    template <class Done> long long Until(const std::string& name, Done&& done)
    {
        const long long giveUp = MonotonicNs() + WaitNs;
        alignas(inotify_event) char buffer[4096];
        while (MonotonicNs() < giveUp) {
            pollfd fd{fd_, POLLIN, 0};
            if (::poll(&fd, 1, 1000) <= 0)
                continue;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            const long long now = MonotonicNs();
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len != 0 && name == event->name && done())
                    return now;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        throw std::runtime_error("the file never came whole under " + name);
    }

private:
    int fd_;
};

// The program with FILE open, saving it under the name its save dialog proposes.
class SavingProgram
{
public:
    SavingProgram(XScreen& screen, const std::string& file, std::size_t size)
        : screen_(screen), file_(file), size_(size), process_({.args = {OVRESTAL_PROGRAM, file}})
    {
        const long long giveUp = MonotonicNs() + WaitNs;
        while (const auto event = screen.Next(giveUp)) {
            if (event->kind == ScreenEvent::Mapped && !window_ &&
                screen.Large(event->window, 200, 200))
                window_ = event->window;
            else if (event->kind == ScreenEvent::Frame && window_ && screen.MemoShowsText(window_))
                break;
        }
        if (!window_)
            throw std::runtime_error("the program showed no window");
        // A user looks at the window a moment before the first click.
        screen.Settle(500'000'000);
    }

    double SaveMs()
    {
        screen_.Settle();
        screen_.Click(window_, ChangeX, ChangeY);
        Window dialog = None;
        const long long giveUp = MonotonicNs() + WaitNs;
        while (!dialog) {
            const auto event = screen_.Next(giveUp);
            if (!event)
                throw std::runtime_error("the save dialog did not show");
            if (event->kind == ScreenEvent::Mapped && screen_.Large(event->window, 200, 200))
                dialog = event->window;
        }
        screen_.Settle(); // its folder listed, the proposed name in its box
        screen_.Focus(dialog);
        screen_.Settle(50'000'000);
        struct stat before = {};
        ::stat(file_.c_str(), &before);
        const std::filesystem::path path(file_);
        FolderWatch watch(path.parent_path().string());
        const long long start = MonotonicNs();
        screen_.Key(XK_Return);
        const long long done = watch.Until(path.filename().string(), [&] {
            struct stat now = {};
            return ::stat(file_.c_str(), &now) == 0 && now.st_ino != before.st_ino &&
                   std::size_t(now.st_size) == size_;
        });
        return MsSince(start, done);
    }

private:
    XScreen& screen_;
    std::string file_;
    std::size_t size_;
    Process process_;
    Window window_ = None;
};

void PrintTableHeader()
{
    std::printf("| figure | size | candidate | baseline | ratio median | min | max | budget | "
                "candidate median | min | max | baseline median |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
}

bool PrintFigure(const char* figure, const std::string& size, const char* candidate,
                 const char* baseline, const Figure& f, double budget)
{
    const bool ok = f.ratio.median <= budget;
    std::printf("| %s | %s | %s | %s | %.3f | %.3f | %.3f | <= %.2f %s | %s | %s | %s | %s |\n",
                figure, size.c_str(), candidate, baseline, f.ratio.median, f.ratio.min, f.ratio.max,
                budget, ok ? "ok" : "MISSED", Measure(f.candidate.median, "ms").c_str(),
                Measure(f.candidate.min, "ms").c_str(), Measure(f.candidate.max, "ms").c_str(),
                Measure(f.baseline.median, "ms").c_str());
    std::fflush(stdout);
    return ok;
}

// A DAXO text of exactly `size` bytes, ending with its line's CR LF.
std::string DaxoText(std::size_t size)
{
    std::string bytes = DaxoBytes(size, true);
    bytes.resize(size - 2);
    if (bytes.back() == '\r')
        bytes.back() = '.';
    return bytes + "\r\n";
}

std::string SizeName(std::size_t bytes)
{
    return bytes >= (std::size_t{1} << 30)   ? std::to_string(bytes >> 30) + " GiB"
           : bytes >= (std::size_t{1} << 20) ? std::to_string(bytes >> 20) + " MiB"
                                             : std::to_string(bytes >> 10) + " KiB";
}

} // namespace

int main(int argc, char** argv)
{
    std::set<std::string> figures(argv + 1, argv + argc);
    const auto wanted = [&](const char* figure) {
        return figures.empty() || figures.count(figure) != 0;
    };
    try {
        XScreen screen;
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        const TempDir dir;
        const int reps = Repetitions();
        std::printf("# As a user meets them, timed from outside (nproc %u, %d repetitions, "
                    "interleaved)\n\n",
                    std::thread::hardware_concurrency(), reps);
        PrintTableHeader();
        bool ok = true;
        if (wanted("startup")) {
            const std::string file = dir.File("start.daxo");
            WriteWholeFile(file, DaxoBytes(4096, true));
            const auto bare = [&] { return FirstFrameMs(screen, {Sibling("bare_window"), file}); };
            const auto ours = [&] { return FirstFrameMs(screen, {OVRESTAL_PROGRAM, file}); };
            const Figure f = Interleave(std::max(reps, 11), bare, ours);
            ok &= PrintFigure("start-up: start to first frame", "4 KiB", "Ovrestal FILE",
                              "bare Qt window", f, 1.20);
        }
        if (wanted("open")) {
            // The largest text the memo holds; at smaller sizes start-up is most of it.
            {
                const std::size_t size = std::size_t{1} << 30;
                const std::string file = dir.File("open.daxo");
                WriteWholeFile(file, DaxoText(size));
                const auto read = [&] { return RunMs({Sibling("read_whole"), file}); };
                const auto shown = [&] { return TextShownMs(screen, file); };
                const Figure f = Interleave(reps, read, shown);
                ok &= PrintFigure("open: start to text shown", SizeName(size), "Ovrestal FILE",
                                  "read into memory", f, 1.50);
                ::unlink(file.c_str());
            }
        }
        if (wanted("save")) {
            for (const std::size_t size : {std::size_t{1} << 10, std::size_t{64} << 20}) {
                const std::string file = dir.File("saved.daxo"), source = dir.File("source.daxo"),
                                  copy = dir.File("copy.daxo");
                const std::string bytes = DaxoText(size);
                for (const std::string& name : {file, source})
                    WriteWholeFile(name, bytes);
                SavingProgram program(screen, file, bytes.size());
                const Figure f = Interleave(
                    reps,
                    [&] {
                        const long long start = MonotonicNs();
                        RunMs({"cp", source, copy});
                        RunMs({"sync", copy});
                        return MsSince(start, MonotonicNs());
                    },
                    [&] { return program.SaveMs(); }, [&] { ::unlink(copy.c_str()); });
                if (PlainRead(file) != bytes)
                    throw std::runtime_error("the save wrote other bytes than it opened");
                ok &= PrintFigure("save: Return in the dialog to the file on disk", SizeName(size),
                                  "the proposed name", "cp + sync", f, 1.20);
            }
        }
        return ok ? 0 : 1;
    } catch (const NoDisplay& error) {
        std::printf("(figures from outside not measured: %s)\n", error.what());
        return 0;
    }
}
