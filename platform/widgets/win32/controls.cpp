#include "controls.h"

#include "codepage.h"
#include "exceptions.h"
#include "win32peer.h"

#include <cstdlib>
#include <initializer_list>
#include <utility>

std::wstring WideFromAnsi(std::string_view text)
{
    return fileio::WideString(AnsiToUtf16(text));
}

AnsiString AnsiFromWide(std::wstring_view text)
{
    return Utf16ToAnsi(fileio::Units(text));
}

std::wstring WideFromUtf8(std::string_view text)
{
    return fileio::WideString(Utf8ToUtf16(text));
}

int DpiOf(HWND window)
{
    // Windows 10's per-monitor value where there is one, else the system's.
    using DpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up by name, once, since a direct import would keep the program from starting on a
    // system without the function.
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow && window)
        if (const UINT dpi = dpiForWindow(window))
            return static_cast<int>(dpi);
    HDC screen = GetDC(nullptr);
    // 96 dpi, the system's 100 percent, stands in where no value can be had.
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

namespace {

HFONT CreateFace(const TFont& font, int height, BYTE precision, const wchar_t* face)
{
    return CreateFontW(height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, font.Italic,
                       font.Underline, font.StrikeOut, DEFAULT_CHARSET, precision,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

// Whether the screen draws the font at the height asked (a negative one is the character
// height, a positive one the cell's): an outline face always, a raster face only at one of
// its sizes. Unknown counts as yes.
bool DrawsAtHeight(HFONT font, int height)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return true;
    TEXTMETRICW metrics = {};
    const HGDIOBJ old = SelectObject(screen, font);
    const bool measured = GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    if (!measured || (metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)))
        return true;
    const int drawn = height < 0 ? metrics.tmHeight - metrics.tmInternalLeading : metrics.tmHeight;
    return std::abs(drawn - std::abs(height)) <= 1;
}

} // namespace

FontHandle MakeFont(const TFont& font, int dpi)
{
    const int height = Scale(font.Height, dpi);
    const std::wstring face = WideFromAnsi(font.Name);
    FontHandle made(CreateFace(font, height, OUT_DEFAULT_PRECIS, face.c_str()));
    // A raster face has a few sizes and draws one of them at any other height (wine 10's
    // bitmap "MS Sans Serif": 20 px where 29 are asked), so the text would not grow with the
    // dpi: there an outline face of that name, else the system's sans-serif one (wine 8
    // gives the raster face whatever the precision), as where the face is missing.
    if (height == 0 || !made.Get() || DrawsAtHeight(made.Get(), height))
        return made;
    for (const wchar_t* outlineFace : {face.c_str(), L""}) {
        FontHandle outline(CreateFace(font, height, OUT_TT_ONLY_PRECIS, outlineFace));
        if (!outline.Get())
            continue;
        made = std::move(outline);
        if (DrawsAtHeight(made.Get(), height))
            break;
    }
    return made;
}

void ApplyFont(TControl& control)
{
    ControlPeer* peer = control.Peer();
    if (!peer)
        return;
    TFont font = peer->Font;
    // A control without a font of its own takes that of the nearest ancestor that has one; if none
    // has, its peer's Font stays in use.
    if (!peer->OwnFont)
        for (TControl* parent = control.Parent(); parent; parent = parent->Parent())
            if (parent->Peer() && parent->Peer()->OwnFont) {
                font = parent->Peer()->Font;
                break;
            }
    // WM_SETFONT does not hand the font over to the window, so the peer must keep the handle as
    // long as the window uses it.
    peer->Handle = MakeFont(font, DpiOf(peer->Window()));
    SendMessageW(peer->Window(), WM_SETFONT, reinterpret_cast<WPARAM>(peer->Handle.Get()), TRUE);
}

TControl* ControlOfWindow(HWND window)
{
    // The pointer must have been stored as a TControl*, as the cast back does no adjusting. A
    // window with no user data gives null.
    return reinterpret_cast<TControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void RegisterWindowClass(WNDCLASSEXW windowClass)
{
    windowClass.cbSize = sizeof windowClass;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    WNDCLASSEXW registered = {};
    registered.cbSize = sizeof registered;
    if (GetClassInfoExW(windowClass.hInstance, windowClass.lpszClassName, &registered))
        return;
    if (!RegisterClassExW(&windowClass))
        throw EOutOfResources("Error creating window class");
}

HWND CreateChildWindow(TControl& control, const wchar_t* className, DWORD style,
                       DWORD extendedStyle)
{
    // A child from the start, hidden: of its owner's window where it has one, else of the
    // system's message-only parent, until SetParent puts it on its form.
    auto* owner = dynamic_cast<TControl*>(control.Owner());
    HWND parent = owner && owner->Peer() ? WindowOf(owner) : HWND_MESSAGE;
    HWND window = CreateWindowExW(extendedStyle, className, L"", (style | WS_CHILD) & ~WS_VISIBLE,
                                  0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        throw EOutOfResources("Error creating window");
    // Set only once creation has succeeded, so messages sent during CreateWindowExW find no
    // control yet.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
    return window;
}

void PeerDeleter::operator()(ControlPeer* peer) const
{
    delete peer;
}

void NamePeer(ControlPeer&, const SystemString&)
{
    // A window of the system has no name of its own.
}

void TControl::SetParent(TWinControl* parent)
{
    // Set before the calls below: ApplyFont climbs the parents for a font, and PlaceWidget reads
    // the parent's scroll position.
    parent_ = parent;
    HWND window = WindowOf(this);
    HWND parentWindow = parent ? WindowOf(parent) : nullptr;
    if (parentWindow) {
        if (GetParent(window) != parentWindow)
            ::SetParent(window, parentWindow);
        // An id of its own, above IDOK and IDCANCEL, for the dialog keys to name it by.
        int index = 0;
        while (index < parent->ComponentCount() && parent->Components(index) != this)
            ++index;
        // The id follows the control's index among the parent's components: the third gets 102. A
        // control that is not among them gets 100 plus their count.
        SetWindowLongPtrW(window, GWLP_ID, 100 + index);
    }
    ApplyFont(*this);
    PlaceWidget();
    ShowWindow(window, SW_SHOWNA);
}

void TControl::PlaceWidget()
{
    HWND window = WindowOf(this);
    const int dpi = DpiOf(window);
    POINT origin{0, 0};
    if (parent_) {
        // The form's scroll position: children sit at their place less the scrolled part.
        SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
        HWND parentWindow = WindowOf(parent_);
        if (GetScrollInfo(parentWindow, SB_HORZ, &info))
            origin.x = info.nPos;
        info.nPos = 0;
        if (GetScrollInfo(parentWindow, SB_VERT, &info))
            origin.y = info.nPos;
    }
    // With the form scrolled 50 pixels to the right, a control whose scaled left is 200 goes to
    // 150.
    MoveWindow(window, Scale(left_, dpi) - origin.x, Scale(top_, dpi) - origin.y,
               Scale(width_, dpi), Scale(height_, dpi), TRUE);
    // The parent can then fit its scroll bars to the new extent.
    if (parent_)
        parent_->ChildBoundsChanged();
}

void TControl::SetFont(const TFont& font)
{
    // The peer must exist by now. OwnFont is set before ApplyFont, which would otherwise prefer an
    // ancestor's font. Only this control's window is updated here; children that inherit the font
    // need ApplyFont themselves, as TForm::SetFont does for its own.
    peer_->Font = font;
    peer_->OwnFont = true;
    ApplyFont(*this);
}

void TWinControl::SetFocus()
{
    ::SetFocus(WindowOf(this));
}
