// Keystrokes from screen to screen: each key is sent as X input (XTest, as xdotool
// sends it) and timed until the window's pixels show the change: the last XDamage
// report on the window before it paints nothing for 150 ms, its image then differing
// from the one before the key. The same keys
// go to the memo (`key_target memo`), to a QPlainTextEdit set up alike (`key_target
// plain`) and to SciTE, each in a process of its own with the same file, one after the
// other in the same run. Run it in an X server of its own, pinned as the figures are
// to be read (`taskset -c 0,1 bash scripts/bench.sh`).
//
//   bench_keys    every file; exits non-zero when a key of the memo's takes over 16 ms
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
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <thread>

namespace {

using namespace bench;

// A key shows within one frame at 60 Hz, however large the text.
constexpr double FrameMs = 16;
// Nothing painted for this long: the editor is idle.
constexpr long long QuietNs = 150'000'000;
// A peer slower than this a key is given fewer keys.
constexpr double PeerSecondsPerFile = 90;

// The editor's window as this program sees it: its damage, its pixels, its title.
class XSession : public XConnection
{
public:
    // Whether the window reported damage before the deadline (CLOCK_MONOTONIC ns); the
    // time of the report.
    std::optional<long long> NextDamage(Window window, long long deadline)
    {
        return NextEvent(deadline, [&](const XEvent& event) -> std::optional<long long> {
            const XDamageNotifyEvent* notify = Damage(event);
            if (!notify)
                return std::nullopt;
            XDamageSubtract(display(), notify->damage, None, None);
            if (notify->drawable != window)
                return std::nullopt;
            return MonotonicNs();
        });
    }

    // Waits until the window has painted nothing for a while.
    void Settle(Window window, long long limitNs = 300'000'000'000LL)
    {
        WaitQuiet(QuietNs, limitNs, "the editor never stopped painting",
                  [&](long long deadline) { return NextDamage(window, deadline); });
    }

    std::string Image(Window window)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display(), window, &attributes))
            return {};
        const auto destroy = [](XImage* image) { XDestroyImage(image); };
        const std::unique_ptr<XImage, decltype(destroy)> image(
            XGetImage(display(), window, 0, 0, unsigned(attributes.width),
                      unsigned(attributes.height), AllPlanes, ZPixmap),
            destroy);
        if (!image)
            return {};
        return {image->data, std::size_t(image->bytes_per_line) * std::size_t(image->height)};
    }

    // A shown top-level window whose title holds `name`, or 0.
    Window Find(const std::string& name)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(display(), Root(), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            char* title = nullptr;
            if (XGetWindowAttributes(display(), children[i], &attributes) &&
                attributes.map_state == IsViewable && XFetchName(display(), children[i], &title) &&
                title) {
                if (std::strstr(title, name.c_str()))
                    found = children[i];
                XFree(title);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    // Damage on the window is reported from now on, and it has the keyboard.
    void Watch(Window window)
    {
        XDamageCreate(display(), window, XDamageReportNonEmpty);
        Focus(window);
    }
};

// The window id the editor's process prints once it has shown its first frame.
Window PrintedWindow(const Process& editor, long long deadline)
{
    std::string line;
    char c = 0;
    while (MonotonicNs() < deadline) {
        pollfd fd{editor.Output(), POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        if (::read(editor.Output(), &c, 1) != 1)
            break;
        if (c == '\n')
            return Window(std::stoull(line));
        line += c;
    }
    throw std::runtime_error("the editor showed no window");
}

enum class Peer
{
    Memo,
    Plain,
    Scite
};
const char* const PeerNames[] = {"memo", "QPlainTextEdit", "SciTE"};

struct Case
{
    std::string name;
    std::string path;
    bool edits = false; // 50 000 scattered edits made first
    bool plain = true;  // QPlainTextEdit copes with it
};

// The keys of one repetition, in order, named as the rows are.
const char* const KeyNames[] = {
    "the first key after a click", "a letter", "Return", "Backspace", "Ctrl+Z", "a row down"};
constexpr const char* UndoElsewhere = "Ctrl+Z, each an edit elsewhere";

using Times = std::map<std::string, std::vector<double>>;

double KeyMs(XSession& screen, Window window, const std::function<void()>& send)
{
    screen.Settle(window);
    const std::string before = screen.Image(window);
    const long long start = MonotonicNs();
    send();
    // Until the last change before the window is quiet: an editor may paint in steps
    // (the caret first, the text once laid out), or paint what was there before it is
    // done with the key.
    const long long deadline = start + 120'000'000'000LL;
    while (std::optional<long long> last = screen.NextDamage(window, deadline)) {
        while (const auto damaged = screen.NextDamage(window, MonotonicNs() + QuietNs))
            last = damaged;
        if (screen.Image(window) != before)
            return double(*last - start) / 1e6;
    }
    throw std::runtime_error("a key showed nothing within two minutes");
}

// SciTE's settings: wrapping, the caret not blinking, one window of the memo form's
// size; its Lua script puts the caret in the middle and makes the edits.
std::vector<std::string> SciteArgs(const std::string& file, const std::string& script)
{
    return {"scite",
            "-check.if.already.open=0",
            "-save.session=0",
            "-are.you.sure=0",
            "-wrap=1",
            "-caret.period=0",
            "-position.left=0",
            "-position.top=0",
            "-position.width=497",
            "-position.height=364",
            "-ext.lua.startup.script=" + script,
            file};
}

// The Lua script SciTE runs when it opens the file: the scattered edits' positions,
// each an undo step of its own, made from the end of the text backwards (a position in
// the text as it was: SciTE's gap buffer would otherwise move half the text an edit),
// then the caret in the middle.
std::string WriteSciteScript(const TempDir& dir, const Case& c)
{
    const std::string edits = dir.File("edits.txt"), script = dir.File("open.lua");
    if (c.edits) {
        std::vector<std::pair<std::size_t, std::string>> list;
        Scatter(PlainRead(c.path).size(), [&list](std::size_t pos, const char* bytes) {
            list.emplace_back(pos, bytes[0] == '\r' ? "n" : "x");
        });
        std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first > b.first; });
        std::string text;
        for (const auto& [pos, kind] : list)
            text += std::to_string(pos) + " " + kind + "\n";
        WriteWholeFile(edits, text);
    }
    std::string lua = "function OnOpen(path)\n";
    if (c.edits)
        lua += "  for line in io.lines('" + edits +
               "') do\n"
               "    local pos, kind = line:match('(%d+) (%a)')\n"
               "    local at = tonumber(pos)\n"
               "    if editor.CharAt[at] == 10 then at = at + 1 end\n"
               "    editor:BeginUndoAction()\n"
               "    editor:InsertText(at, kind == 'n' and '\\r\\n' or 'x')\n"
               "    editor:EndUndoAction()\n"
               "  end\n";
    lua += "  local middle = editor.Length // 2\n"
           "  if editor.CharAt[middle] == 10 then middle = middle + 1 end\n"
           "  editor:GotoPos(middle)\n"
           "end\n";
    WriteWholeFile(script, lua);
    return script;
}

// Every key of the case in one editor: its times by row.
Times TypeInto(XSession& screen, const TempDir& dir, const Case& c, Peer peer, int reps)
{
    std::optional<Process> editor;
    Window window = 0;
    int clickX = 0, clickY = 0;
    const long long opened = MonotonicNs();
    const long long showDeadline = opened + 600'000'000'000LL;
    if (peer == Peer::Scite) {
        // Its pipes for other programs in the folder too, which goes with the run.
        editor.emplace(Spawn{.args = SciteArgs(c.path, WriteSciteScript(dir, c)),
                             .env = {"HOME=" + dir.File(""), "TMPDIR=" + dir.File("")}});
        const std::string name = std::filesystem::path(c.path).filename().string();
        while (!(window = screen.Find(name))) {
            if (MonotonicNs() > showDeadline || !editor->Running())
                throw std::runtime_error("SciTE showed no window");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        XWindowAttributes attributes{};
        XGetWindowAttributes(screen.display(), window, &attributes);
        clickX = attributes.width / 2;
        clickY = attributes.height / 2;
    } else {
        std::vector<std::string> env = {"OVRESTAL_BENCH_OPEN=" + c.path, "QT_QPA_PLATFORM=xcb"};
        if (c.edits)
            env.push_back("OVRESTAL_BENCH_EDITS=1");
        editor.emplace(Spawn{.args = {Sibling("key_target"), peer == Peer::Memo ? "memo" : "plain"},
                             .env = env,
                             .pipeOutput = true});
        window = PrintedWindow(*editor, showDeadline);
        // Both have the editor at the same place: the memo's on its form, the other alone.
        clickX = peer == Peer::Memo ? 8 + 160 : 160;
        clickY = peer == Peer::Memo ? 112 + 48 : 48;
    }
    screen.Watch(window);
    screen.Settle(window, 600'000'000'000LL); // SciTE may lay out for a long while
    Times times;
    const long long began = MonotonicNs();
    const auto enough = [&](int done) {
        return peer != Peer::Memo && done >= 3 &&
               double(MonotonicNs() - began) / 1e9 > PeerSecondsPerFile;
    };
    if (c.edits) {
        // The keyboard goes where the click is: in the editor, wherever the form's focus.
        screen.Click(window, clickX, clickY);
        for (int i = 0; i < reps && !enough(i); ++i)
            times[UndoElsewhere].push_back(KeyMs(screen, window, [&] { screen.Key(XK_z, true); }));
    }
    for (int i = 0; i < reps && !enough(i); ++i) {
        screen.Settle(window);
        screen.Click(window, clickX, clickY);
        const std::pair<KeySym, bool> keys[] = {{XK_a, false},      {XK_a, false},
                                                {XK_Return, false}, {XK_BackSpace, false},
                                                {XK_z, true},       {XK_Down, false}};
        for (std::size_t k = 0; k < std::size(keys); ++k)
            times[KeyNames[k]].push_back(
                KeyMs(screen, window, [&] { screen.Key(keys[k].first, keys[k].second); }));
    }
    return times;
}

} // namespace

int main()
{
    try {
        XSession screen;
        const bool scite = std::system("command -v scite >/dev/null") == 0;
        const TempDir dir;
        const std::string large = dir.File("large.daxo"), line8 = dir.File("line8.daxo"),
                          line2 = dir.File("line2.daxo");
        WriteWholeFile(large, DaxoBytes(std::size_t{64} << 20, true));
        WriteWholeFile(line8, OneLine(std::size_t{8} << 20));
        WriteWholeFile(line2, OneLine(std::size_t{2} << 20));
        const std::vector<Case> cases = {{"8 MiB line", line8, false, false},
                                         {"2 MiB line", line2},
                                         {"64 MiB", large},
                                         {"64 MiB after 50 000 edits", large, true}};
        const int reps = 3 * Repetitions();
        std::printf("# Keys from screen to screen (nproc %u, %d keys each; fewer for a peer "
                    "that takes over %.0f s for them)\n\n",
                    std::thread::hardware_concurrency(), reps, PeerSecondsPerFile);
        if (!scite)
            std::printf("(SciTE not measured: it is not installed)\n\n");
        std::printf("| file | key | memo median | worst | QPlainTextEdit median | worst | SciTE "
                    "median | worst | memo / SciTE median | worst | keys | budget |\n"
                    "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
        std::fflush(stdout);
        bool ok = true;
        for (const Case& c : cases) {
            std::map<Peer, Times> all;
            for (Peer peer : {Peer::Memo, Peer::Plain, Peer::Scite}) {
                if ((peer == Peer::Plain && !c.plain) || (peer == Peer::Scite && !scite))
                    continue;
                try {
                    all[peer] = TypeInto(screen, dir, c, peer, reps);
                } catch (const std::exception& error) {
                    std::printf("(%s, %s: not measured: %s)\n", c.name.c_str(),
                                PeerNames[int(peer)], error.what());
                }
            }
            std::vector<std::string> rows(std::begin(KeyNames), std::end(KeyNames));
            if (c.edits)
                rows.insert(rows.begin(), UndoElsewhere);
            for (const std::string& key : rows) {
                std::string line = "| " + c.name + " | " + key + " |";
                std::optional<Summary> memo, theirs;
                std::string counts;
                for (Peer peer : {Peer::Memo, Peer::Plain, Peer::Scite}) {
                    const auto found = all.find(peer);
                    if (found == all.end() || found->second[key].empty()) {
                        line += " - | - |";
                        counts += counts.empty() ? "-" : "/-";
                        continue;
                    }
                    const std::vector<double>& samples = found->second[key];
                    const Summary s = Summarize(samples);
                    line.append(" ").append(bench::Measure(s.median, "ms")).append(" | ");
                    line.append(bench::Measure(s.max, "ms")).append(" |");
                    if (!counts.empty())
                        counts += '/';
                    counts += std::to_string(samples.size());
                    if (peer == Peer::Memo)
                        memo = s;
                    if (peer == Peer::Scite)
                        theirs = s;
                }
                if (memo && theirs) {
                    char ratios[64];
                    std::snprintf(ratios, sizeof ratios, " %.3f | %.3f |",
                                  memo->median / theirs->median, memo->max / theirs->max);
                    line += ratios;
                } else {
                    line += " - | - |";
                }
                const bool met = memo && memo->max <= FrameMs;
                ok &= met;
                char budget[64];
                std::snprintf(budget, sizeof budget, " %s | worst <= %.0f ms %s |", counts.c_str(),
                              FrameMs, met ? "ok" : "MISSED");
                std::printf("%s%s\n", line.c_str(), budget);
            }
            std::fflush(stdout);
        }
        return ok ? 0 : 1;
    } catch (const NoDisplay& error) {
        std::printf("(keys from screen to screen not measured: %s)\n", error.what());
        return 0;
    }
}
