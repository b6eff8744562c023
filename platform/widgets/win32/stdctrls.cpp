#include "stdctrls.h"

#include "win32peer.h"

TLabel::TLabel(TComponent* Owner) : TControl(Owner)
{
    // No prefix: an ampersand shows as it stands, as on Linux.
    SetPeer(std::make_unique<ControlPeer>(
        CreateChildWindow(*this, L"STATIC", WS_CHILD | SS_LEFT | SS_NOPREFIX)));
}

void TLabel::ShowCaption()
{
    SetWindowTextW(WindowOf(this), WideFromAnsi(GetCaption()).c_str());
    FitToText();
}

void TLabel::FitToText()
{
    if (!autoSize_)
        return;
    HWND window = WindowOf(this);
    HDC dc = GetDC(window);
    if (!dc)
        return;
    const HGDIOBJ old = SelectObject(dc, Peer()->Handle.Get() ? Peer()->Handle.Get()
                                                              : GetStockObject(DEFAULT_GUI_FONT));
    const std::wstring text = WideFromAnsi(GetCaption());
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &extent,
              DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // Back to 96-dpi units, rounded up so that the text always fits.
    const int dpi = DpiOf(window);
    SetBounds(Left(), Top(), text.empty() ? 0 : (extent.right * 96 + dpi - 1) / dpi,
              (extent.bottom * 96 + dpi - 1) / dpi);
}

void TLabel::SetFocusControl(TWinControl* control)
{
    // The control's accessible name (the memo's) is the label's text.
    control->Peer()->Label = WindowOf(this);
}

TButton::TButton(TComponent* Owner) : TWinControl(Owner)
{
    SetPeer(std::make_unique<ControlPeer>(
        CreateChildWindow(*this, L"BUTTON", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON)));
    Peer()->Command = [this] { Click(); };
}

void TButton::ShowCaption()
{
    SetWindowTextW(WindowOf(this), WideFromAnsi(GetCaption()).c_str());
}
