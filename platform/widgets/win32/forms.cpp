#include "forms.h"

#include "application.h"
#include "exceptions.h"
#include "formresource.h"
#include "win32peer.h"

#include <algorithm>

namespace {

constexpr wchar_t FormClassName[] = L"OvrestalForm";

TForm* FormOfWindow(HWND window)
{
    return dynamic_cast<TForm*>(ControlOfWindow(window));
}

// The size the controls reach, in pixels at the form's dpi.
SIZE Extent(const TForm& form, int dpi)
{
    SIZE extent{0, 0};
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(form.Components(i));
            control && control->Parent()) {
            extent.cx = std::max<LONG>(extent.cx, Scale(control->Left() + control->Width(), dpi));
            extent.cy = std::max<LONG>(extent.cy, Scale(control->Top() + control->Height(), dpi));
        }
    return extent;
}

// Scroll bars where the client area is smaller than the controls; each bar's range is
// the extent, its page the client area, so it goes once nothing is hidden.
void UpdateScrollBars(HWND window, SIZE extent)
{
    for (int pass = 0; pass < 2; ++pass) { // a bar that comes or goes changes the other's room
        RECT client;
        GetClientRect(window, &client);
        SCROLLINFO horizontal{sizeof horizontal,
                              SIF_RANGE | SIF_PAGE,
                              0,
                              extent.cx - 1,
                              static_cast<UINT>(client.right),
                              0,
                              0};
        SCROLLINFO vertical{sizeof vertical,
                            SIF_RANGE | SIF_PAGE,
                            0,
                            extent.cy - 1,
                            static_cast<UINT>(client.bottom),
                            0,
                            0};
        SetScrollInfo(window, SB_HORZ, &horizontal, TRUE);
        SetScrollInfo(window, SB_VERT, &vertical, TRUE);
    }
}

int ScrollPosition(HWND window, int bar)
{
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(window, bar, &info);
    return info.nPos;
}

// Moves the view after a scroll bar was used, and the controls with it.
void Scroll(HWND window, int bar, WORD request)
{
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(window, bar, &info);
    const int line = 16;
    int position = info.nPos;
    switch (request) {
    case SB_LINEUP:
        position -= line;
        break;
    case SB_LINEDOWN:
        position += line;
        break;
    case SB_PAGEUP:
        position -= static_cast<int>(info.nPage);
        break;
    case SB_PAGEDOWN:
        position += static_cast<int>(info.nPage);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        position = info.nTrackPos;
        break;
    case SB_TOP:
        position = info.nMin;
        break;
    case SB_BOTTOM:
        position = info.nMax;
        break;
    default:
        return;
    }
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(window, bar, &info, TRUE); // the system keeps it within the range
}

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterFormClass()
{
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = FormProcedure;
    windowClass.hIcon = LoadIconW(module, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(module, L"MAINICON", IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = FormClassName;
    RegisterWindowClass(windowClass);
}

} // namespace

// What the form's window does with the messages the form needs.
class FormMessages
{
public:
    static LRESULT Handle(TForm& form, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_COMMAND: {
            // A button's click; or Return, which the dialog keys give as IDOK when the form
            // has no default button: it presses the button that has the focus.
            HWND from = reinterpret_cast<HWND>(lParam);
            if (!from && LOWORD(wParam) == IDOK && IsChild(window, GetFocus()))
                from = GetFocus();
            else if (HIWORD(wParam) != BN_CLICKED)
                from = nullptr;
            // A control that takes no input (the form busy with a load) runs no command.
            if (from && !IsWindowEnabled(from))
                from = nullptr;
            if (TControl* control = from ? ControlOfWindow(from) : nullptr;
                control && control->Peer() && control->Peer()->Command) {
                const auto command = control->Peer()->Command;
                Application->Dispatch(command);
            }
            return 0;
        }
        case WM_CTLCOLORSTATIC: {
            // Labels on the form's face, in the window text colour.
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_SIZE:
            form.ChildBoundsChanged();
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL: {
            const int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
            const int before = ScrollPosition(window, bar);
            Scroll(window, bar, LOWORD(wParam));
            const int after = ScrollPosition(window, bar);
            if (after != before) {
                ScrollWindowEx(window, bar == SB_HORZ ? before - after : 0,
                               bar == SB_VERT ? before - after : 0, nullptr, nullptr, nullptr,
                               nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
            }
            return 0;
        }
        case WM_ACTIVATE:
            // The focus comes back to the control that had it, as in a dialog.
            if (LOWORD(wParam) == WA_INACTIVE) {
                form.Peer()->LastFocus = GetFocus();
            } else if (form.Peer()->LastFocus && IsChild(window, form.Peer()->LastFocus)) {
                SetFocus(form.Peer()->LastFocus);
                return 0;
            }
            break;
        case WM_DPICHANGED: {
            // Fonts and places at the new monitor's dpi, in the frame it proposes.
            const auto* proposed = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, proposed->left, proposed->top,
                         proposed->right - proposed->left, proposed->bottom - proposed->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            for (int i = 0; i < form.ComponentCount(); ++i)
                if (auto* control = dynamic_cast<TControl*>(form.Components(i));
                    control && control->Parent()) {
                    ApplyFont(*control);
                    control->SetBounds(control->Left(), control->Top(), control->Width(),
                                       control->Height());
                }
            return 0;
        }
        case WM_CLOSE:
            // Closing hides the form; it is freed with its owner. The main form ends the loop.
            ShowWindow(window, SW_HIDE);
            if (Application->MainForm() == &form)
                PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

namespace {

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    TForm* form = FormOfWindow(window);
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    try {
        return FormMessages::Handle(*form, window, message, wParam, lParam);
    } catch (...) {
        // No exception may cross the system's frames.
        Application->HandleException();
        return 0;
    }
}

} // namespace

TForm::TForm(TComponent* Owner) : TWinControl(Owner)
{
    RegisterFormClass();
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, FormClassName, L"",
                                  WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        throw EOutOfResources("Error creating window");
    SetPeer(std::make_unique<ControlPeer>(window));
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(static_cast<TControl*>(this)));
    ChildBoundsChanged();
}

TForm::~TForm()
{
    // Controls go before the window that holds theirs.
    DestroyComponents();
}

std::optional<std::string> ReadFormResource(const std::string& name)
{
    HMODULE module = GetModuleHandleW(nullptr);
    const std::wstring wide(name.begin(), name.end());
    HRSRC found = FindResourceW(module, wide.c_str(), MAKEINTRESOURCEW(10)); // RT_RCDATA
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return std::nullopt;
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

void TForm::Show()
{
    HWND window = WindowOf(this);
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    if (TWinControl* first = FirstTabStop())
        first->SetFocus();
}

void TForm::Close()
{
    SendMessageW(WindowOf(this), WM_CLOSE, 0, 0);
}

void TForm::ShowCaption()
{
    SetWindowTextW(WindowOf(this), WideFromAnsi(GetCaption()).c_str());
}

void TForm::PlaceWidget()
{
    // The bounds are the outer frame, at the dpi of the monitor it opens on.
    HWND window = WindowOf(this);
    const int dpi = DpiOf(window);
    MoveWindow(window, Scale(Left(), dpi), Scale(Top(), dpi), Scale(Width(), dpi),
               Scale(Height(), dpi), IsWindowVisible(window));
}

void TForm::ChildBoundsChanged()
{
    HWND window = WindowOf(this);
    if (!window)
        return;
    UpdateScrollBars(window, Extent(*this, DpiOf(window)));
}

void TForm::SetFont(const TFont& font)
{
    TControl::SetFont(font);
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(Components(i)); control && control->Parent())
            ApplyFont(*control);
}

void TForm::Loaded()
{
    // The dialog keys go through the controls in z-order: make it the tab order.
    HWND previous = HWND_TOP;
    for (TWinControl* control : TabStops()) {
        SetWindowPos(WindowOf(control), previous, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = WindowOf(control);
    }
    ChildBoundsChanged();
}
