#include "busywindow.h"

#include <commctrl.h>

namespace {

constexpr auto ProgressAfter = std::chrono::milliseconds(500);

LRESULT CALLBACK BusyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR)
{
    // The children ask their parent first: the wait cursor over the whole form.
    if (message == WM_SETCURSOR) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

TaskbarProgress::~TaskbarProgress()
{
    if (list_)
        list_->SetProgressState(window_, TBPF_NOPROGRESS);
    list_.reset();
    if (com_)
        CoUninitialize();
}

void TaskbarProgress::Show(std::uint64_t done, std::uint64_t total)
{
    if (!started_) {
        started_ = true;
        com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        void* list = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ITaskbarList3, &list))) {
            list_.reset(static_cast<ITaskbarList3*>(list));
            // Without a taskbar (or its button not made yet) there is nothing to show.
            if (FAILED(list_->HrInit()) || FAILED(list_->SetProgressState(window_, TBPF_NORMAL)))
                list_.reset();
        }
    }
    if (list_)
        list_->SetProgressValue(window_, done, total);
}

BusyWindow::BusyWindow(HWND form, std::uint64_t total)
    : form_(form), total_(total), focus_(GetFocus()),
      cursor_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))), progress_(form)
{
    // The controls that take input; the label, which takes none, keeps its look.
    for (HWND child = GetWindow(form_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if ((GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(child)) {
            EnableWindow(child, FALSE);
            disabled_.push_back(child);
        }
    SetWindowSubclass(form_, BusyProcedure, 1, 0);
}

BusyWindow::~BusyWindow()
{
    RemoveWindowSubclass(form_, BusyProcedure, 1);
    for (HWND child : disabled_)
        EnableWindow(child, TRUE);
    // Disabling took the focus away: it goes back where it was, if the form still has it.
    if (!GetFocus() && focus_ && IsWindow(focus_) && GetActiveWindow() == form_)
        SetFocus(focus_);
    SetCursor(cursor_);
    if (quit_)
        PostQuitMessage(static_cast<int>(quitCode_));
}

bool BusyWindow::Step(std::uint64_t done)
{
    MSG message;
    while (!quit_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit_ = true;
            quitCode_ = message.wParam;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (std::chrono::steady_clock::now() - start_ >= ProgressAfter)
        progress_.Show(done, total_);
    return !quit_;
}
