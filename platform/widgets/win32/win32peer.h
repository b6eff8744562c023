#pragma once

#include "controls.h"
#include "win32/widepath.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The 8-bit texts at the edge of Win32: captions and the editor text are Windows-1251
// through the project's own table, never the system's code page; names and messages
// are UTF-8.
std::wstring WideFromAnsi(std::string_view text);
AnsiString AnsiFromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view text);
inline SystemString Utf8FromWide(std::wstring_view text)
{
    return fileio::Narrow(text);
}

// A font handle, freed with its owner.
class FontHandle
{
public:
    FontHandle() = default;
    explicit FontHandle(HFONT font) : font_(font) {}
    ~FontHandle() { Reset(); }
    FontHandle(const FontHandle&) = delete;
    FontHandle& operator=(const FontHandle&) = delete;
    FontHandle(FontHandle&& other) noexcept : font_(other.font_) { other.font_ = nullptr; }
    FontHandle& operator=(FontHandle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            font_ = other.font_;
            other.font_ = nullptr;
        }
        return *this;
    }
    HFONT Get() const { return font_; }

private:
    void Reset()
    {
        if (font_)
            DeleteObject(font_);
        font_ = nullptr;
    }
    HFONT font_ = nullptr;
};

// What a window of the program's own class keeps beside its control (the memo's editor),
// owned by the control's peer and freed after the window.
class WindowState
{
public:
    virtual ~WindowState() = default;
};

// A control's window on Win32, destroyed with the control. Its coordinates are kept
// at 96 dpi by the control; the window gets them scaled to the monitor's.
class ControlPeer
{
public:
    explicit ControlPeer(HWND window) : window_(window) {}
    ~ControlPeer()
    {
        if (!window_)
            return;
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0); // no message finds the control now
        DestroyWindow(window_);
    }
    ControlPeer(const ControlPeer&) = delete;
    ControlPeer& operator=(const ControlPeer&) = delete;

    HWND Window() const { return window_; }

    // The font as the resource gives it, and whether the control has one of its own
    // (otherwise it shows its form's).
    TFont Font;
    bool OwnFont = false;
    FontHandle Handle;
    // What a WM_COMMAND from this window runs (a button's click).
    std::function<void()> Command;
    // A form's: the control that had the focus when the window was last deactivated.
    HWND LastFocus = nullptr;
    std::unique_ptr<WindowState> State;
    // A control's: the label that names it (the label's FocusControl), for screen readers.
    HWND Label = nullptr;

private:
    HWND window_;
};

inline HWND WindowOf(const TControl* control)
{
    return control->Peer() ? control->Peer()->Window() : nullptr;
}

// The control a child window stands for, or nullptr.
TControl* ControlOfWindow(HWND window);
// Registers the program's own window class, once: `windowClass` as filled by the caller,
// of this module.
void RegisterWindowClass(WNDCLASSEXW windowClass);
// Makes a child window of a system class for `control`, at no place yet.
HWND CreateChildWindow(TControl& control, const wchar_t* className, DWORD style,
                       DWORD extendedStyle = 0);

// The dots per inch of the monitor the control's window is on; 96 when unknown.
int DpiOf(HWND window);
inline int Scale(int value, int dpi)
{
    return MulDiv(value, dpi, 96);
}
// The control's font as a handle at the window's dpi.
FontHandle MakeFont(const TFont& font, int dpi);
// Gives the control its font at the current dpi (its own, or its form's).
void ApplyFont(TControl& control);
