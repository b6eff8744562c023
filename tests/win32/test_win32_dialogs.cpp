// The file dialogs as the system shows them: the entries of their filter and the
// read-only check box, as their properties ask.
#include "dialogs.h"

#include <windows.h>

#include <atomic>
#include <dlgs.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a dialog of this process showed once it was up; it is then cancelled.
struct Seen
{
    bool shown = false;
    bool readOnlyBox = false;
    std::vector<std::wstring> filters;
};

// Called by EnumWindows for each top-level window. Returning FALSE ends the search at the first
// match, and the caller's handle stays null when nothing matches. "#32770" is the system's window
// class for dialogs.
BOOL CALLBACK FindDialog(HWND window, LPARAM found)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 15);
    if (process == GetCurrentProcessId() && std::wstring(name) == L"#32770" &&
        IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Execute keeps this thread in the dialog's own loop until it closes, so a second thread finds the
// dialog, reads it and cancels it. Only that thread writes seen, which is read after the join and
// so needs no lock.
Seen Show(TOpenDialog& dialog)
{
    Seen seen;
    std::atomic<bool> done = false;
    std::thread watcher([&] {
        while (!done) {
            HWND found = nullptr;
            EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&found));
            if (found) {
                seen.shown = true;
                HWND box = GetDlgItem(found, chx1);
                seen.readOnlyBox = box && IsWindowVisible(box);
                HWND types = GetDlgItem(found, cmb1);
                const auto count = SendMessageW(types, CB_GETCOUNT, 0, 0);
                for (LRESULT i = 0; i < count; ++i) {
                    // The length excludes the terminating null, which CB_GETLBTEXT writes into the
                    // string's own terminator.
                    std::wstring text(
                        static_cast<std::size_t>(SendMessageW(types, CB_GETLBTEXTLEN, i, 0)),
                        L'\0');
                    SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
                    seen.filters.push_back(text);
                }
                // Comes after the reads, since the controls go away with the dialog.
                PostMessageW(found, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            Sleep(20);
        }
    });
    EXPECT_FALSE(dialog.Execute());
    // Ends the polling if no dialog was ever found; otherwise the join would never return.
    done = true;
    watcher.join();
    return seen;
}

} // namespace

TEST(FileDialog, ListsEachEntryOfItsFilter)
{
    TOpenDialog dialog(nullptr);
    // Names and masks alternate between the bars: two full pairs, then "lone" with no mask, so two
    // entries are expected.
    dialog.Filter = "\xF4\xE0\xE9\xEB\xFB DAXO|*.daxo|all|*.daxo;*.txt|lone"; // "файлы DAXO"
    const Seen seen = Show(dialog);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.filters, (std::vector<std::wstring>{L"файлы DAXO", L"all"}));
}

TEST(FileDialog, ShowsTheReadOnlyBoxOnlyWhenItsOptionsDoNotHideIt)
{
    for (const bool hide : {true, false}) {
        TOpenDialog dialog(nullptr);
        dialog.Options = hide ? TOpenOptions{TOpenOption::ofHideReadOnly} : TOpenOptions{};
        const Seen seen = Show(dialog);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.readOnlyBox, !hide) << (hide ? "with ofHideReadOnly" : "without it");
    }
}
