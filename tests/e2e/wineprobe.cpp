// A look at the program's windows from outside, for the end-to-end test under wine: what
// a Windows user sees (top-level windows, their controls, texts, places and the focus),
// read from the system as another program, and a file held open for writing.
//
//   wineprobe list TITLE      each visible top-level window of that title, then its
//                             controls and theirs, one line each (tab-separated, UTF-8)
//   wineprobe hold FILE MARK  holds FILE open for writing (others may read and write)
//                             for as long as the file MARK exists
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// The window's text, asked across processes; line breaks shown as \r and \n.
std::string Text(HWND window)
{
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(copied);
    std::string out;
    for (char ch : Utf8(text))
        out += ch == '\r'   ? std::string("\\r")
               : ch == '\n' ? std::string("\\n")
                            : std::string(1, ch);
    return out;
}

std::string ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 255);
    return Utf8(name);
}

struct Search
{
    std::wstring title;
    HWND focus = nullptr;
    HWND parent = nullptr;
};

void PrintWindow(const char* kind, HWND window, HWND focus, POINT origin)
{
    RECT rect;
    GetWindowRect(window, &rect);
    std::printf("%s\t%s\t%s\t%ld %ld %ld %ld\t%s%s\n", kind, ClassOf(window).c_str(),
                Text(window).c_str(), rect.left - origin.x, rect.top - origin.y,
                rect.right - rect.left, rect.bottom - rect.top,
                IsWindowVisible(window) ? "visible" : "hidden", window == focus ? " focused" : "");
}

BOOL CALLBACK EachChild(HWND child, LPARAM data)
{
    // The window's own controls, then those inside them (a dialog's name box in its combo).
    const auto* search = reinterpret_cast<const Search*>(data);
    POINT origin{0, 0};
    ClientToScreen(search->parent, &origin);
    PrintWindow(GetParent(child) == search->parent ? "control" : "inner", child, search->focus,
                origin);
    return TRUE;
}

BOOL CALLBACK EachTopLevel(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t title[512] = {};
    GetWindowTextW(window, title, 511);
    if (!IsWindowVisible(window) || search->title != title)
        return TRUE;
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    search->focus = thread.hwndFocus;
    search->parent = window;
    PrintWindow("window", window, nullptr, POINT{0, 0});
    POINT client{0, 0};
    ClientToScreen(window, &client);
    RECT area;
    GetClientRect(window, &area);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    std::printf("client\t%ld %ld %ld %ld\t%s%s\n", client.x, client.y, area.right, area.bottom,
                style & WS_HSCROLL ? "hscroll " : "", style & WS_VSCROLL ? "vscroll" : "");
    EnumChildWindows(window, EachChild, data);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Places in the screen's pixels, as the program (aware of each monitor's dpi) has them:
    // to a program unaware of dpi, wine from 9 on shows them scaled to 96 dpi, as Windows does.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (argc == 3 && std::wstring(argv[1]) == L"list") {
        Search search{argv[2]};
        EnumWindows(EachTopLevel, reinterpret_cast<LPARAM>(&search));
        return 0;
    }
    if (argc == 4 && std::wstring(argv[1]) == L"hold") {
        HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 2;
        std::printf("held\n");
        std::fflush(stdout);
        while (GetFileAttributesW(argv[3]) != INVALID_FILE_ATTRIBUTES)
            Sleep(100);
        CloseHandle(file);
        std::printf("released\n");
        return 0;
    }
    std::fprintf(stderr, "usage: wineprobe list TITLE | hold FILE WHILE-THIS-EXISTS\n");
    return 2;
}
