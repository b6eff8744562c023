#include "memo.h"

#include "codepage.h"
#include "exceptions.h"
#include "fileio.h"
#include "textfile.h"
#include "win32peer.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace {

// A wait cursor for as long as a load or save takes, however it ends.
class WaitCursor
{
public:
    WaitCursor() : old_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(old_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR old_;
};

// What may enter the editor, as the code page module says.
std::wstring KeepToCodePage(std::wstring_view text)
{
    return fileio::WideString(::KeepToCodePage(fileio::Units(text)));
}

// The clipboard's text, or nothing.
std::wstring ClipboardText(HWND owner)
{
    std::wstring text;
    if (!OpenClipboard(owner))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    CloseClipboard();
    return text;
}

// What the memo adds to the system's edit control: Tab moves on unless the memo wants
// tabs, and what the code page cannot hold enters as "?", typed or pasted.
LRESULT CALLBACK MemoProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data)
{
    const bool wantTabs = data != 0;
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(window, message, wParam, lParam);
        if (!wantTabs)
            code &= ~static_cast<LRESULT>(DLGC_WANTTAB);
        // Escape is not the memo's: the edit control would close the form with it.
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN &&
            ((!wantTabs && msg->wParam == VK_TAB) || msg->wParam == VK_ESCAPE))
            code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
        return code;
    }
    case WM_CHAR: {
        const auto ch = static_cast<wchar_t>(wParam);
        if (ch == 0x1B)
            return 0;
        if (ch >= 0xDC00 && ch <= 0xDFFF)
            return 0; // the second half of a pair already entered as "?"
        if (ch >= 0x20 && KeepToCodePage(std::wstring_view(&ch, 1)) == L"?")
            return DefSubclassProc(window, message, L'?', lParam);
        break;
    }
    case WM_PASTE: {
        const std::wstring text = KeepToCodePage(ClipboardText(window));
        SendMessageW(window, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        return 0;
    }
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

TMemo::TMemo(TComponent* Owner) : TWinControl(Owner), strings_(*this), Lines(&strings_)
{
    SetPeer(std::make_unique<ControlPeer>(CreateChildWindow(
        *this, L"EDIT",
        WS_CHILD | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
        WS_EX_CLIENTEDGE)));
    HWND window = WindowOf(this);
    SendMessageW(window, EM_SETLIMITTEXT, std::min<std::size_t>(MemoCapacity, 0x7FFFFFFE), 0);
    SetWindowSubclass(window, MemoProcedure, 1, 0); // its data: whether Tab is typed
}

TMemo::~TMemo()
{
    RemoveWindowSubclass(WindowOf(this), MemoProcedure, 1);
}

bool TMemo::GetModified() const
{
    return SendMessageW(WindowOf(this), EM_GETMODIFY, 0, 0) != 0;
}

void TMemo::SetModified(const bool& modified)
{
    SendMessageW(WindowOf(this), EM_SETMODIFY, modified, 0);
}

void TMemo::SetWordWrap(bool wordWrap)
{
    // The edit control wraps unless it scrolls sideways, which is fixed at its creation.
    if (!wordWrap)
        throw EResourceError("a memo on Windows always wraps its words");
}

void TMemo::SetWantReturns(bool wantReturns)
{
    const LONG_PTR style = GetWindowLongPtrW(WindowOf(this), GWL_STYLE);
    SetWindowLongPtrW(WindowOf(this), GWL_STYLE,
                      wantReturns ? style | ES_WANTRETURN
                                  : style & ~static_cast<LONG_PTR>(ES_WANTRETURN));
}

void TMemo::SetWantTabs(bool wantTabs)
{
    SetWindowSubclass(WindowOf(this), MemoProcedure, 1, wantTabs);
}

void TMemo::SetReadOnly(bool readOnly)
{
    SendMessageW(WindowOf(this), EM_SETREADONLY, readOnly, 0);
}

AnsiString TStrings::GetText() const
{
    HWND window = WindowOf(&memo_);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return AnsiFromWide(text);
}

void TStrings::Put(AnsiString text)
{
    if (text == GetText())
        return;
    if (!SetWindowTextW(WindowOf(&memo_), WideFromAnsi(text).c_str()))
        throw EOutOfResources::MemoCapacity();
}

void TStrings::LoadFromFile(const SystemString& fileName)
{
    WaitCursor wait;
    Assign(ReadFileContent(fileName, memo_.Capacity()));
}

void TStrings::SaveToFile(const SystemString& fileName)
{
    WaitCursor wait;
    WriteFileContent(fileName, GetText());
}
