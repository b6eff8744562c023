// One round of an editor under wine, driven from outside as a user would drive it, so
// that the program and wine's notepad are measured the same way (bench/windows-open.sh):
//
//   drive_editor ovrestal|notepad EXE FILE
//
// starts `EXE FILE` and times, from the spawn, until its editor (the program's memo, the
// edit control of notepad or of an older build) holds the file's
// whole text with its input open again (the text shown); then its peak working set; then
// 20 keys (a letter, then Backspace) in the middle of the text, each timed from the key
// until its edit control has painted it; then a save of the file under its own name
// (notepad: File > Save, timed until it returns; the program: "Изменить данные", the save
// dialog confirmed as it proposes the name, timed from the confirmation until its memo takes
// input again with the file replaced: a file over 64 KiB is saved with the window answering
// and its controls closed to input). Prints "open <ms> memory
// <KiB> key <median ms> save <ms>".
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Windows
{
    DWORD process = 0;
    HWND top = nullptr;
    HWND edit = nullptr;
    HWND dialog = nullptr; // a visible dialog of the process (#32770)
};

// The program's memo, or the edit control of notepad and of the EDIT-based program.
HWND EditorOf(HWND window)
{
    HWND memo = FindWindowExW(window, nullptr, L"TMemo", nullptr);
    return memo ? memo : FindWindowExW(window, nullptr, L"Edit", nullptr);
}

BOOL CALLBACK EachTopLevel(HWND window, LPARAM data)
{
    auto* found = reinterpret_cast<Windows*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != found->process || !IsWindowVisible(window))
        return TRUE;
    wchar_t name[64] = {};
    GetClassNameW(window, name, 63);
    if (std::wstring(name) == L"#32770") {
        found->dialog = window;
    } else if (HWND edit = EditorOf(window)) {
        found->top = window;
        found->edit = edit;
    }
    return TRUE;
}

Windows Find(DWORD process)
{
    Windows found;
    found.process = process;
    EnumWindows(EachTopLevel, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A message the window must answer within a second, as the system asks a hung window.
bool Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& result)
{
    return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 1000, &result) != 0;
}

// The text is in and the control takes input.
bool Shown(const Windows& found, std::size_t characters)
{
    DWORD_PTR length = 0;
    return found.edit && Ask(found.edit, WM_GETTEXTLENGTH, 0, 0, length) && length == characters &&
           IsWindowEnabled(found.edit);
}

template <typename Condition> bool WaitFor(Condition condition, int seconds)
{
    const auto limit = Clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (Clock::now() > limit)
            return false;
        Sleep(2);
    }
    return true;
}

// Which file is under the name, and when it was last written.
std::pair<ULONGLONG, ULONGLONG> FileIdentity(const wchar_t* path)
{
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return {ULONGLONG{info.nFileIndexHigh} << 32 | info.nFileIndexLow,
            ULONGLONG{info.ftLastWriteTime.dwHighDateTime} << 32 |
                info.ftLastWriteTime.dwLowDateTime};
}

double Key(HWND edit, WPARAM key, wchar_t ch)
{
    const auto start = Clock::now();
    SendMessageW(edit, WM_KEYDOWN, key, 1);
    SendMessageW(edit, WM_CHAR, ch, 1);
    SendMessageW(edit, WM_KEYUP, key, 0xC0000001);
    RedrawWindow(edit, nullptr, nullptr, RDW_UPDATENOW);
    return Since(start);
}

// Wine's notepad's command File > Save (its menu is not readable from another process).
constexpr UINT NotepadSave = 0x102;

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: drive_editor ovrestal|notepad EXE FILE\n");
        return 2;
    }
    const bool notepad = std::wstring(argv[1]) == L"notepad";
    const wchar_t* path = argv[3];
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &attributes))
        return 2;
    // One byte a character: Windows-1251 text read in a single-byte code page.
    const std::size_t characters = attributes.nFileSizeLow;

    std::wstring command = L"\"" + std::wstring(argv[2]) + L"\" \"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const auto start = Clock::now();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child))
        return 2;
    Windows found;
    if (!WaitFor([&] { return Shown(found = Find(child.dwProcessId), characters); }, 300)) {
        std::fprintf(stderr, "drive_editor: the text was not shown\n");
        TerminateProcess(child.hProcess, 1);
        return 1;
    }
    const double open = Since(start);

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(child.hProcess, &memory, sizeof memory);

    std::vector<double> keys;
    const auto middle = static_cast<LPARAM>(characters / 2);
    SendMessageW(found.edit, EM_SETSEL, static_cast<WPARAM>(middle), middle);
    SendMessageW(found.edit, EM_SCROLLCARET, 0, 0);
    RedrawWindow(found.edit, nullptr, nullptr, RDW_UPDATENOW);
    for (int i = 0; i < 20; ++i)
        keys.push_back(i % 2 ? Key(found.edit, VK_BACK, L'\b') : Key(found.edit, 'X', L'x'));
    std::sort(keys.begin(), keys.end());

    // The text as it was opened (the last Backspace took the letter away), saved.
    const auto before = FileIdentity(path);
    double save = 0;
    if (notepad) {
        const auto saving = Clock::now();
        SendMessageW(found.top, WM_COMMAND, NotepadSave, 0);
        save = Since(saving);
        if (FileIdentity(path) == before) {
            std::fprintf(stderr, "drive_editor: notepad saved nothing\n");
            TerminateProcess(child.hProcess, 1);
            return 1;
        }
    } else {
        HWND button = nullptr;
        for (HWND c = nullptr; (c = FindWindowExW(found.top, c, L"Button", nullptr));) {
            wchar_t text[64] = {};
            GetWindowTextW(c, text, 63);
            if (std::wstring(text) == L"Изменить данные")
                button = c;
        }
        PostMessageW(button, BM_CLICK, 0, 0);
        Windows dialog;
        if (!button || !WaitFor([&] { return (dialog = Find(child.dwProcessId)).dialog; }, 60)) {
            std::fprintf(stderr, "drive_editor: no save dialog\n");
            TerminateProcess(child.hProcess, 1);
            return 1;
        }
        Sleep(300); // the dialog lists its folder
        // The save proper: from the dialog's confirmation until the file is replaced and
        // the memo takes input again (a save of over 64 KiB closes it meanwhile).
        const auto saving = Clock::now();
        PostMessageW(dialog.dialog, WM_COMMAND, IDOK, 0);
        if (!WaitFor([&] { return FileIdentity(path) != before && Shown(found, characters); },
                     120)) {
            std::fprintf(stderr, "drive_editor: the save did not end\n");
            TerminateProcess(child.hProcess, 1);
            return 1;
        }
        save = Since(saving);
    }
    RECT client{};
    GetClientRect(found.edit, &client);
    TerminateProcess(child.hProcess, 0);
    WaitForSingleObject(child.hProcess, 10000);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    std::printf("open %.1f memory %zu key %.2f save %.1f width %ld\n", open,
                memory.PeakWorkingSetSize >> 10, keys[keys.size() / 2], save, client.right);
    return 0;
}
