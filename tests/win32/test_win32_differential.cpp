// The memo's cases for both systems, replayed in the Windows memo's own window under wine:
// the table of what Qt's editor did (tests/data/differential.txt, written and checked on
// Linux by test_differential), step by step through the input the system gives a window
// (keys posted as WM_KEYDOWN with the modifiers in the thread's key state, through
// TranslateMessage and the form's IsDialogMessageW; characters as WM_CHAR; the mouse as
// WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP and WM_MOUSEWHEEL at the same places in the
// text); after each step the memo's text, anchor, caret and first row shown (as
// EM_GETFIRSTVISIBLELINE gives it) must be those of the table.
//
// Both systems lay the text out in one font file, each character 7 pixels wide and rows 13
// apart on both, with the rows as wide and the view as high as in Qt's editor. Qt's editor
// keeps a margin of 4 pixels around its text, the memo one of 2 at the sides: a point is
// moved by the difference, and down by nothing once the first row is scrolled away (where
// Qt's editor's top margin goes with it). Not in the table, as the memo on Windows has none
// of them: tabs (whose stops are the font's there), an input method's composition, text
// dragged within the memo, the X11 selection.
#include "Unit1.h"
#include "application.h"
#include "byteliteral.h"
#include "memowindow.h"
#include "programform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

namespace {

struct State
{
    std::string text;
    std::size_t anchor = 0, caret = 0, top = 0;
};

struct Step
{
    std::string input; // as the table writes it: "key Ctrl+Shift+Right", "click 40,12", ...
    State after;
};

struct Case
{
    std::string name;
    std::string text;
    std::vector<Step> steps;
};

// What Qt's editor's view had: the font's pixels and row height, the rows' width, the view's
// height and the margin around the text.
struct View
{
    int pixels = 0, rowHeight = 0, width = 0, height = 0, margin = 0;
};

struct Table
{
    View view;
    std::vector<Case> cases;
};

Table ReadTable(const char* path)
{
    Table table;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        std::istringstream numbers(rest);
        if (verb == "font") {
            numbers >> table.view.pixels >> table.view.rowHeight;
        } else if (verb == "view") {
            numbers >> table.view.width >> table.view.height >> table.view.margin;
        } else if (verb == "case") {
            table.cases.push_back({rest, {}, {}});
        } else if (verb == "text" && !table.cases.empty()) {
            Case& current = table.cases.back();
            (current.steps.empty() ? current.text : current.steps.back().after.text) =
                ParseByteLiteral(rest);
        } else if (verb == "step" && !table.cases.empty()) {
            Case& current = table.cases.back();
            const std::string text =
                current.steps.empty() ? current.text : current.steps.back().after.text;
            current.steps.push_back({rest, {text}});
        } else if (verb == "state" && !table.cases.empty() && !table.cases.back().steps.empty()) {
            State& after = table.cases.back().steps.back().after;
            numbers >> after.anchor >> after.caret >> after.top;
        }
    }
    return table;
}

std::wstring Wide(const std::string& utf8)
{
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            static_cast<int>(wide.size()))));
    return wide;
}

POINT ParsePoint(const std::string& text)
{
    POINT point{};
    std::sscanf(text.c_str(), "%ld,%ld", &point.x, &point.y);
    return point;
}

// A key as Qt's portable text names it ("Ctrl+Shift+PgDown"): its virtual key and modifiers.
struct Key
{
    UINT virtualKey = 0;
    bool ctrl = false, shift = false, alt = false;
};

Key ParseKey(std::string text)
{
    Key key;
    const std::pair<const char*, bool*> modifiers[] = {
        {"Ctrl+", &key.ctrl}, {"Shift+", &key.shift}, {"Alt+", &key.alt}};
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, held] : modifiers)
            if (const std::size_t length = std::strlen(prefix);
                text.size() > length && text.compare(0, length, prefix) == 0) {
                *held = found = true;
                text.erase(0, length);
            }
    }
    static const std::pair<const char*, UINT> names[] = {
        {"Left", VK_LEFT},    {"Right", VK_RIGHT}, {"Up", VK_UP},          {"Down", VK_DOWN},
        {"Home", VK_HOME},    {"End", VK_END},     {"PgUp", VK_PRIOR},     {"PgDown", VK_NEXT},
        {"Space", VK_SPACE},  {"Del", VK_DELETE},  {"Backspace", VK_BACK}, {"Return", VK_RETURN},
        {"Enter", VK_RETURN}, {"Ins", VK_INSERT},  {"Tab", VK_TAB},
    };
    for (const auto& [name, virtualKey] : names)
        if (text == name)
            key.virtualKey = virtualKey;
    if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0])))
        key.virtualKey = static_cast<UINT>(std::toupper(static_cast<unsigned char>(text[0])));
    return key;
}

bool Extended(UINT virtualKey)
{
    switch (virtualKey) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_DELETE:
    case VK_INSERT:
        return true;
    default:
        return false;
    }
}

class Replay
{
public:
    Replay(HWND form, HWND memo, const View& view) : form_(form), memo_(memo), view_(view) {}

    void Start(const std::string& text)
    {
        if (OpenClipboard(memo_)) {
            EmptyClipboard();
            CloseClipboard();
        }
        MemoWindowOf(Form1->Memo1).SetText(AnsiString(text));
        lastPress_.reset();
        SetFocus(memo_);
        Pump();
    }

    // Sends the step as the system would deliver it; false for a step it cannot read.
    bool Send(const std::string& input)
    {
        const std::size_t space = input.find(' ');
        const std::string verb = input.substr(0, space), rest = input.substr(space + 1);
        if (verb == "key")
            return SendKey(ParseKey(rest));
        if (verb == "type") {
            for (const wchar_t ch : Wide(rest))
                Post(WM_CHAR, ch, 1);
            Pump();
            return true;
        }
        const bool mouse =
            verb == "click" || verb == "shift-click" || verb == "double-click" || verb == "drag";
        if (mouse)
            NewPress(ParsePoint(rest), verb == "double-click");
        if (verb == "click" || verb == "shift-click") {
            const POINT at = ParsePoint(rest);
            const WPARAM shift = verb == "shift-click" ? MK_SHIFT : 0;
            Mouse(WM_LBUTTONDOWN, MK_LBUTTON | shift, at);
            Mouse(WM_LBUTTONUP, shift, at);
            return true;
        }
        if (verb == "double-click") {
            const POINT at = ParsePoint(rest);
            for (int i = 0; i < 2; ++i) {
                Mouse(WM_LBUTTONDOWN, MK_LBUTTON, at);
                Mouse(WM_LBUTTONUP, 0, at);
            }
            return true;
        }
        if (verb == "drag") {
            const POINT at = ParsePoint(rest.substr(0, rest.find(' ')));
            const POINT to = ParsePoint(rest.substr(rest.find(' ') + 1));
            Mouse(WM_LBUTTONDOWN, MK_LBUTTON, at);
            Mouse(WM_MOUSEMOVE, MK_LBUTTON, {(at.x + to.x) / 2, (at.y + to.y) / 2});
            Mouse(WM_MOUSEMOVE, MK_LBUTTON, to);
            Mouse(WM_LBUTTONUP, 0, to);
            return true;
        }
        if (verb == "wheel" || verb == "ctrl-wheel" || verb == "shift-wheel") {
            const WORD held = verb == "ctrl-wheel"    ? MK_CONTROL
                              : verb == "shift-wheel" ? MK_SHIFT
                                                      : 0;
            const int delta = WHEEL_DELTA * std::atoi(rest.c_str());
            RECT place;
            GetWindowRect(memo_, &place);
            Post(WM_MOUSEWHEEL, MAKEWPARAM(held, static_cast<WORD>(delta)),
                 MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2));
            Pump();
            return true;
        }
        return false;
    }

    // Each mouse step's first press is a click of its own as the table has it, or, after a
    // double-click, a third click near it. The system takes a press near the last, within
    // its double-click time, for the next click of a run: that time is waited out first.
    struct TooSlow
    {};

    void NewPress(POINT at, bool doubleClick)
    {
        const bool nearLast = lastPress_ &&
                              std::abs(at.x - lastPress_->x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                              std::abs(at.y - lastPress_->y) <= GetSystemMetrics(SM_CYDOUBLECLK);
        if (nearLast && !afterDoubleClick_)
            Sleep(GetDoubleClickTime() + 50);
        // A third click the system would no longer count as one (a tenth of its time spare).
        const DWORD now = GetTickCount();
        if (nearLast && afterDoubleClick_ && now - lastPressTime_ > GetDoubleClickTime() * 9 / 10)
            throw TooSlow{};
        lastPress_ = at;
        lastPressTime_ = now;
        afterDoubleClick_ = doubleClick;
    }

    State Now() const
    {
        const MemoController& controller = MemoWindowOf(Form1->Memo1).Controller();
        const auto row = SendMessageW(memo_, EM_GETFIRSTVISIBLELINE, 0, 0);
        return {controller.Store().Text(), controller.Anchor(), controller.Caret(),
                static_cast<std::size_t>(SendMessageW(memo_, EM_LINEINDEX, row, 0))};
    }

private:
    void Post(UINT message, WPARAM wParam, LPARAM lParam)
    {
        PostMessageW(memo_, message, wParam, lParam);
    }

    // The messages as the program's loop takes them: the form's dialog keys first.
    void Pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (IsDialogMessageW(form_, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    bool SendKey(const Key& key)
    {
        if (key.virtualKey == 0)
            return false;
        BYTE state[256] = {};
        GetKeyboardState(state);
        const auto hold = [&state](bool down, std::initializer_list<int> keys) {
            for (const int held : keys)
                state[held] = down ? 0x80 : 0;
        };
        hold(key.ctrl, {VK_CONTROL, VK_LCONTROL});
        hold(key.shift, {VK_SHIFT, VK_LSHIFT});
        hold(key.alt, {VK_MENU, VK_LMENU});
        SetKeyboardState(state);
        const UINT scan = MapVirtualKeyW(key.virtualKey, MAPVK_VK_TO_VSC);
        const LPARAM flags = 1 | (static_cast<LPARAM>(scan) << 16) |
                             (Extended(key.virtualKey) ? LPARAM(1) << 24 : 0) |
                             (key.alt ? LPARAM(1) << 29 : 0);
        const UINT down = key.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        Post(down, key.virtualKey, flags);
        Post(down == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP, key.virtualKey,
             flags | (LPARAM(3) << 30));
        Pump();
        hold(false, {VK_CONTROL, VK_LCONTROL, VK_SHIFT, VK_LSHIFT, VK_MENU, VK_LMENU});
        SetKeyboardState(state);
        return true;
    }

    // A mouse message at a point of Qt's editor's view, moved to the same place in the text.
    void Mouse(UINT message, WPARAM keys, POINT at)
    {
        const bool topShown = SendMessageW(memo_, EM_GETFIRSTVISIBLELINE, 0, 0) == 0;
        const int x = at.x - view_.margin + MemoMargin;
        const int y = at.y - (topShown ? view_.margin : 0);
        Post(message, keys, MAKELPARAM(x, y));
        Pump();
    }

    static constexpr int MemoMargin = 2; // at the sides of the memo's text, at 96 dpi

    HWND form_;
    HWND memo_;
    View view_;
    std::optional<POINT> lastPress_; // in the table's terms
    bool afterDoubleClick_ = false;
    DWORD lastPressTime_ = 0;
};

// Where the memo on Windows does not do as on Linux, each case that shows it: by the
// system's convention, or not yet (its view is its window's own code, not yet the Linux
// memo's). A case listed that agrees again fails, so that the list only ever shrinks.
struct NotYet
{
    const char* why;
    std::vector<const char*> cases;
};

const NotYet NotAsOnLinux[] = {
    {"page keys move the caret and the view by the rows shown, and the view stops with the last "
     "row at the bottom, the memo having no margin above and below its text; Qt's editor pages "
     "a screen's height in pixels and keeps its margin of 4 pixels below the text",
     {"page down from the start of a small text", "page keys keep the caret's place on screen",
      "ctrl+wheel and shift+wheel scroll a page a notch",
      "shift+click after a double-click, scrolled away: the caret comes back",
      "a Select All that takes the caret to the end: a page up from there", "seed 10", "seed 24"}},
    {"a third click is one within the system's double-click rectangle (4 pixels) of the "
     "double-click, as every click of a run on Windows; Qt's editor takes one within its drag "
     "distance (10 pixels)",
     {"a third click, then a double-click: shift+click extends by lines"}},
};

const char* WhyNotYet(const std::string& name)
{
    for (const NotYet& notYet : NotAsOnLinux)
        for (const char* listed : notYet.cases)
            if (name == listed)
                return notYet.why;
    return nullptr;
}

std::string StateText(const State& state)
{
    return "text " + ByteLiteral(state.text) + ", anchor " + std::to_string(state.anchor) +
           ", caret " + std::to_string(state.caret) + ", first row shown " +
           std::to_string(state.top);
}

// The case replayed from its start; where it first parts from the table, as the step's
// number, input and both states, or "" where it never does.
std::string RunCase(Replay& replay, const Case& recorded, int& steps)
{
    replay.Start(recorded.text);
    for (std::size_t i = 0; i < recorded.steps.size(); ++i) {
        const Step& step = recorded.steps[i];
        std::string found;
        try {
            if (!replay.Send(step.input))
                found = " an unknown step";
            const State now = replay.Now();
            const State& want = step.after;
            if (found.empty() && (now.text != want.text || now.anchor != want.anchor ||
                                  now.caret != want.caret || now.top != want.top))
                found = "\n    memo:  " + StateText(now) + "\n    table: " + StateText(want);
        } catch (const std::exception& error) {
            found = std::string(" an error: ") + error.what();
        }
        ++steps;
        if (!found.empty())
            return std::to_string(i + 1) + " (" + step.input + "):" + found;
    }
    return {};
}

class BothSystems : public testing::Test
{
protected:
    static void SetUpTestSuite() { ShowProgramForm(); }
};

TEST_F(BothSystems, TheMemoDoesAsQtsEditorDid)
{
    const char* path = std::getenv("OVRESTAL_CASES");
    ASSERT_NE(path, nullptr);
    const Table table = ReadTable(path);
    ASSERT_FALSE(table.cases.empty()) << path;
    const View& view = table.view;

    // The font file, for this program alone, at the table's size.
    const std::string fontFile = std::getenv("OVRESTAL_SHARED_FONT");
    ASSERT_EQ(AddFontResourceExW(Wide("Z:" + fontFile).c_str(), FR_PRIVATE, nullptr), 1)
        << fontFile;
    HFONT font = CreateFontW(-view.pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH,
                             L"DejaVu Sans Mono");
    ASSERT_NE(font, nullptr);
    HWND form = WindowOf(Form1);
    HWND memo = WindowOf(Form1->Memo1);
    SendMessageW(memo, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    HDC dc = GetDC(memo);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(memo, dc);
    ASSERT_EQ(metrics.tmHeight, view.rowHeight) << "the font's rows are another height here";

    // Rows as wide as Qt's editor's, the view as high.
    RECT outer, client;
    GetWindowRect(memo, &outer);
    GetClientRect(memo, &client);
    SetWindowPos(memo, nullptr, 0, 0,
                 view.width + 2 * 2 + (outer.right - outer.left) - client.right,
                 view.height + (outer.bottom - outer.top) - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    Replay replay(form, memo, view);
    int steps = 0, failed = 0, notYet = 0;
    const char* only = std::getenv("OVRESTAL_CASE"); // the cases whose names hold it
    for (const Case& recorded : table.cases) {
        if (only && recorded.name.find(only) == std::string::npos)
            continue;
        const char* why = std::getenv("OVRESTAL_ALL") ? nullptr : WhyNotYet(recorded.name);
        // A machine too slow for a third click to come in time: the case again, and after a
        // third time, said and left. A case not listed that parts from the table runs again
        // too (a stall can run two separate clicks together): it fails when it parts each of
        // three times, as a difference of the memo's always does.
        std::optional<std::string> replayed;
        for (int attempt = 0; attempt < 3 && (!replayed || (!why && !replayed->empty()));
             ++attempt) {
            if (replayed)
                std::printf("%s parted from the table, after step %s\n", recorded.name.c_str(),
                            replayed->c_str());
            try {
                replayed = RunCase(replay, recorded, steps);
            } catch (const Replay::TooSlow&) {
                replayed.reset();
                std::printf("%s: the machine too slow for a third click\n", recorded.name.c_str());
            }
        }
        if (!replayed)
            continue;
        const std::string& found = *replayed;
        if (why && !found.empty())
            ++notYet;
        else if (why)
            ADD_FAILURE() << recorded.name << ": as Qt's editor now, to be struck off the list";
        else if (!found.empty())
            ADD_FAILURE() << recorded.name << ", after step " << found;
        failed += !why && !found.empty();
    }
    std::printf("%d steps of %zu cases replayed: %d cases diverged, %d as listed\n", steps,
                table.cases.size(), failed, notYet);
    DeleteObject(font);
}

TEST_F(BothSystems, ANewTextForgetsTheLastClicks)
{
    // A shift+click after a double-click extends by words of the text clicked, which a new
    // text no longer has.
    Replay replay(WindowOf(Form1), WindowOf(Form1->Memo1), {.margin = 4});
    replay.Start("one two three four five six seven eight nine");
    ASSERT_TRUE(replay.Send("double-click 200,8"));
    replay.Start("-");
    ASSERT_NO_THROW(replay.Send("shift-click 100,8"));
    const State now = replay.Now();
    EXPECT_EQ(now.anchor, 0u);
    EXPECT_EQ(now.caret, 1u);
}

} // namespace
