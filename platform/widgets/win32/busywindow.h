#pragma once

#include <windows.h>

#include <shobjidl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// The progress of a long load or save on the window's taskbar button, as Windows' own
// copy dialogs show theirs: shown once the work has taken half a second, gone at its end.
class TaskbarProgress
{
public:
    explicit TaskbarProgress(HWND window) : window_(window) {}
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    void Show(std::uint64_t done, std::uint64_t total);

private:
    struct Release
    {
        void operator()(ITaskbarList3* list) const { list->Release(); }
    };

    HWND window_;
    bool started_ = false;
    bool com_ = false;
    std::unique_ptr<ITaskbarList3, Release> list_;
};

// A form busy with a long load or save, its message loop running between the steps: it
// repaints, moves and answers the system, but its controls take no input until the work
// is done, so no command can run on half a text. The wait cursor shows over it. A request
// to end the program (the form closed meanwhile) is kept for the loop after the work.
class BusyWindow
{
public:
    BusyWindow(HWND form, std::uint64_t total);
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    // The window's messages, then the progress; false once the program is to end.
    bool Step(std::uint64_t done);

private:
    HWND form_;
    std::uint64_t total_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::vector<HWND> disabled_;
    HWND focus_;
    HCURSOR cursor_;
    TaskbarProgress progress_;
    bool quit_ = false;
    WPARAM quitCode_ = 0;
};
