#include "memo.h"

#include "busywindow.h"
#include "codepage.h"
#include "exceptions.h"
#include "fileio.h"
#include "textfile.h"
#include "win32peer.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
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

// Where a row may wrap: after a space or tab, as the edit control of Windows wraps. It
// also spares the edit control of wine a look at every character of the whole text after
// each change, which a key in a large text would otherwise pay.
int CALLBACK BreakAfterSpaces(LPWSTR text, int index, int count, int action)
{
    const auto space = [](wchar_t ch) { return ch == L' ' || ch == L'\t'; };
    const auto breakBefore = [&](int at) {
        return at > 0 && space(text[at - 1]) && !space(text[at]);
    };
    switch (action) {
    case WB_LEFT:
        if (index > 0)
            --index;
        while (index > 0 && !breakBefore(index))
            --index;
        return index;
    case WB_RIGHT:
        while (index < count && !breakBefore(index))
            ++index;
        return index;
    case WB_ISDELIMITER:
        return index < count && space(text[index]);
    }
    return 0;
}

// The most text the memo takes from a file or its Lines on Windows, where the edit control
// lays out every row of its text as it gets it and walks its rows at each key: up to this
// size a key takes under 50 ms and a load under a minute (measured under wine on two cores,
// x64 and x86: 8 MiB loaded in 20 to 37 s with a key in 28 to 40 ms; 12 MiB took 63 s).
constexpr std::size_t EditCapacity = 8 << 20;

// A text up to this size goes to the edit control at once; a larger one in pieces, with
// the window answering between them.
constexpr std::size_t WholeText = 64 << 10;

// The end of the piece that starts at `from`: after a line break near `size` characters
// on, never between the CR and the LF of one.
std::size_t PieceEnd(std::string_view text, std::size_t from, std::size_t size)
{
    std::size_t end = std::min(text.size(), from + size);
    if (end == text.size())
        return end;
    const std::size_t lineEnd = text.rfind('\n', end - 1);
    if (lineEnd != std::string_view::npos && lineEnd >= from + size / 2)
        return lineEnd + 1;
    return text[end - 1] == '\r' && text[end] == '\n' ? end + 1 : end;
}

// Each piece is made UTF-16 as it is given: the whole text is never held twice over.
std::wstring Wide(std::string_view text)
{
    std::wstring wide(text.size(), L'\0');
    AnsiToUtf16(text, reinterpret_cast<char16_t*>(wide.data()));
    return wide;
}

// Gives the edit control the text: at once when it is small, else the first piece as the
// whole text and the others appended, with the window's messages between them. The edit
// control lays out the rows of each piece as it gets it; each piece is sized to take about
// a twentieth of a second, as the last one did (growing by half at most, so that a busy
// machine leaves the window answering well within a second). At the end caret, view, undo
// and modified mark are as a single SetWindowTextW leaves them.
void GiveText(HWND edit, std::string_view text)
{
    if (text.size() <= WholeText) {
        if (!SetWindowTextW(edit, Wide(text).c_str()))
            throw EOutOfResources::MemoCapacity();
        return;
    }
    using Clock = std::chrono::steady_clock;
    constexpr auto StepTime = std::chrono::milliseconds(50);
    std::size_t piece = 16 << 10;
    std::size_t given = PieceEnd(text, 0, piece);
    if (!SetWindowTextW(edit, Wide(text.substr(0, given)).c_str()))
        throw EOutOfResources::MemoCapacity();
    const LRESULT modified = SendMessageW(edit, EM_GETMODIFY, 0, 0);
    BusyWindow busy(GetAncestor(edit, GA_ROOT), text.size());
    while (given < text.size() && busy.Step(given)) {
        const auto start = Clock::now();
        const std::size_t end = PieceEnd(text, given, piece);
        const std::wstring part = Wide(text.substr(given, end - given));
        SendMessageW(edit, EM_SETSEL, given, static_cast<LPARAM>(given));
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(part.c_str()));
        if (static_cast<std::size_t>(GetWindowTextLengthW(edit)) != end)
            throw EOutOfResources::MemoCapacity();
        SendMessageW(edit, EM_SETSEL, 0, 0);
        SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        given = end;
        const auto took =
            std::max<Clock::duration>(Clock::now() - start, std::chrono::milliseconds(1));
        piece = std::clamp<std::size_t>(piece * StepTime / took, 4096,
                                        std::min<std::size_t>(piece * 3 / 2, 4 << 20));
    }
    SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    SendMessageW(edit, EM_SETMODIFY, static_cast<WPARAM>(modified), 0);
}

// The text to be saved, one piece after another, the window answering between them.
class PiecesOf : public ByteSource
{
public:
    PiecesOf(std::string_view text, BusyWindow& busy) : text_(text), busy_(busy) {}

    std::string_view Next() override
    {
        if (at_ > 0)
            busy_.Step(at_); // an end asked for meanwhile waits for the save
        const std::string_view piece = text_.substr(at_, Piece);
        at_ += piece.size();
        return piece;
    }

    std::size_t Size() override { return text_.size(); }

private:
    static constexpr std::size_t Piece = 1 << 20;
    std::string_view text_;
    BusyWindow& busy_;
    std::size_t at_ = 0;
};

} // namespace

TMemo::TMemo(TComponent* Owner) : TWinControl(Owner), strings_(*this), Lines(&strings_)
{
    SetPeer(std::make_unique<ControlPeer>(CreateChildWindow(
        *this, L"EDIT",
        WS_CHILD | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL,
        WS_EX_CLIENTEDGE)));
    SetCapacity(EditCapacity);
    HWND window = WindowOf(this);
    SendMessageW(window, EM_SETLIMITTEXT, std::min<std::size_t>(MemoCapacity, 0x7FFFFFFE), 0);
    SetWindowSubclass(window, MemoProcedure, 1, 0); // its data: whether Tab is typed
    SendMessageW(window, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(BreakAfterSpaces));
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

void TStrings::PutInEditor(AnsiString text)
{
    const AnsiString old = GetText();
    if (text == old)
        return;
    HWND window = WindowOf(&memo_);
    const LRESULT modified = SendMessageW(window, EM_GETMODIFY, 0, 0);
    try {
        GiveText(window, text);
    } catch (...) {
        // The old text back, as a text the edit control could not take leaves it.
        SetWindowTextW(window, WideFromAnsi(old).c_str());
        SendMessageW(window, EM_SETMODIFY, static_cast<WPARAM>(modified), 0);
        throw;
    }
}

void TStrings::LoadFromFile(const SystemString& fileName)
{
    WaitCursor wait;
    ReadingRulesScan scan;
    const ReadBuffer bytes = ReadFileBuffer(fileName, memo_.Capacity(), &scan);
    Replace(AnsiString(bytes.View()));
    TellCut(fileName, scan, bytes.Size());
}

void TStrings::SaveToFile(const SystemString& fileName)
{
    WaitCursor wait;
    const AnsiString text = GetText();
    if (text.size() <= WholeText) {
        WriteFileContent(fileName, text);
        return;
    }
    BusyWindow busy(GetAncestor(WindowOf(&memo_), GA_ROOT), text.size());
    PiecesOf source(text, busy);
    WriteFileContent(fileName, source);
}
