#include "memowindow.h"

#include "codepage.h"
#include "memoaccessible.h"
#include "textfile.h"
#include "win32keys.h"
#include "wordrules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr wchar_t MemoClassName[] = L"TMemo";
constexpr UINT_PTR DragScrollTimer = 1;
constexpr int MarginAt96 = 2; // between the border and the text, as an edit control keeps

LRESULT CALLBACK MemoProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* memo = reinterpret_cast<MemoWindow*>(GetWindowLongPtrW(window, 0));
    return memo ? memo->Handle(message, wParam, lParam)
                : DefWindowProcW(window, message, wParam, lParam);
}

void RegisterMemoClass()
{
    WNDCLASSEXW windowClass = {};
    windowClass.lpfnWndProc = MemoProcedure;
    windowClass.cbWndExtra = sizeof(MemoWindow*);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    windowClass.lpszClassName = MemoClassName;
    RegisterWindowClass(windowClass);
}

HWND CreateMemoWindow(TControl& control)
{
    RegisterMemoClass();
    return CreateChildWindow(control, MemoClassName, WS_CHILD | WS_TABSTOP | ES_MULTILINE,
                             WS_EX_CLIENTEDGE);
}

// The widths of the code page's characters in the font, and its row height.
WidthTypesetter::Metrics MetricsOf(HWND window, HFONT font)
{
    WidthTypesetter::Metrics metrics;
    HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW text{};
    GetTextMetricsW(dc, &text);
    metrics.rowHeight = std::max<LONG>(1, text.tmHeight);
    for (int byte = 0; byte < 256; ++byte) {
        const char ch = static_cast<char>(byte);
        const auto unit = static_cast<UINT>(AnsiToUtf16(std::string_view(&ch, 1))[0]);
        INT width = 0;
        GetCharWidth32W(dc, unit, unit, &width);
        metrics.widths[static_cast<std::size_t>(byte)] = width;
    }
    // Tab stops every eight average characters, as an edit control sets them.
    metrics.tabDistance = std::max<LONG>(1, 8 * text.tmAveCharWidth);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return metrics;
}

bool Held(int key)
{
    return GetKeyState(key) < 0;
}

// A text to hand to the clipboard, as the system's text: UTF-16 with CR LF breaks.
void PutOnClipboard(HWND owner, std::string_view bytes)
{
    if (!OpenClipboard(owner))
        return;
    EmptyClipboard();
    if (HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (bytes.size() + 1) * sizeof(wchar_t))) {
        if (auto* chars = static_cast<char16_t*>(GlobalLock(data))) {
            *AnsiToUtf16(bytes, chars) = u'\0';
            GlobalUnlock(data);
            if (!SetClipboardData(CF_UNICODETEXT, data))
                GlobalFree(data);
        } else {
            GlobalFree(data);
        }
    }
    CloseClipboard();
}

std::u16string ClipboardText(HWND owner)
{
    std::u16string text;
    if (!OpenClipboard(owner))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
        if (const auto* chars = static_cast<const char16_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    CloseClipboard();
    return text;
}

} // namespace

MemoWindow::MemoWindow(TControl& control) : window_(CreateMemoWindow(control))
{
    SetWindowLongPtrW(window_, 0, reinterpret_cast<LONG_PTR>(this));
    SetFont(nullptr);
}

MemoWindow& MemoWindowOf(const TControl* memo)
{
    return static_cast<MemoWindow&>(*memo->Peer()->State);
}

void MemoWindow::SetText(AnsiString text)
{
    controller_.Assign(std::move(text));
    Assigned();
}

void MemoWindow::SetText(ReadBuffer text)
{
    controller_.Assign(std::move(text));
    Assigned();
}

void MemoWindow::Assigned()
{
    top_ = 0;
    // The last clicks took places of the old text: the next click is a first one.
    clicks_ = 0;
    clickUnits_.Clear();
    Refreshed();
}

void MemoWindow::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    SetWindowLongPtrW(window_, GWL_STYLE,
                      readOnly ? style | ES_READONLY : style & ~static_cast<LONG_PTR>(ES_READONLY));
    InvalidateRect(window_, nullptr, FALSE);
}

std::wstring MemoWindow::Label() const
{
    const TControl* control = ControlOfWindow(window_);
    HWND label = control && control->Peer() ? control->Peer()->Label : nullptr;
    if (!label || !IsWindow(label))
        return {};
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
    return text;
}

// --- what the controller tells ------------------------------------------------------

void MemoWindow::TextChanging(std::size_t pos, std::size_t removed)
{
    changeEnd_ = pos + removed;
}

void MemoWindow::TextChanged(std::size_t pos, std::size_t removed, std::size_t inserted,
                             bool keepStart)
{
    clickUnits_.TextChanged(pos, removed, inserted, keepStart);
    // A change at the top's start or below leaves the top where it is (a line broken there
    // shows its new empty row at the top, as in an edit control); one above it moves it
    // with its text.
    if (pos < top_ && top_ >= changeEnd_)
        top_ = top_ - removed + inserted;
    else if (pos < top_)
        top_ = pos;
    // No further down than where the rest of the text fills the view.
    SetTop(controller_.Layout().RowStart(TopRow()));
    InvalidateRect(window_, nullptr, FALSE);
    automation_.TextChanged();
}

void MemoWindow::CaretSet(bool, bool show)
{
    if (show)
        ShowCaretRow();
    Refreshed();
    automation_.SelectionChanged();
}

// --- the view ----------------------------------------------------------------------

void MemoWindow::SetFont(HFONT font)
{
    font_ = font;
    typesetter_.SetMetrics(MetricsOf(window_, font));
    controller_.Layout().Reset();
    top_ = controller_.Layout().RowStart(TopRow());
    if (GetFocus() == window_) {
        DestroyCaret();
        CreateCaret(window_, nullptr, std::max(1, Scale(1, DpiOf(window_))), RowHeight());
        ShowCaret(window_);
    }
    Refreshed();
}

void MemoWindow::Resized()
{
    const RECT text = TextRect();
    controller_.Layout().SetWidth(static_cast<int>(text.right - text.left));
    top_ = controller_.Layout().RowStart(TopRow());
    Refreshed();
}

int MemoWindow::RowHeight() const
{
    return static_cast<int>(typesetter_.GetMetrics().rowHeight);
}

int MemoWindow::VisibleRows() const
{
    const RECT text = TextRect();
    return std::max(1, static_cast<int>(text.bottom - text.top) / RowHeight());
}

RECT MemoWindow::TextRect() const
{
    RECT client;
    GetClientRect(window_, &client);
    const int margin = Scale(MarginAt96, DpiOf(window_));
    client.left += margin;
    client.right = std::max(client.left + 1, client.right - margin);
    return client;
}

void MemoWindow::SetTop(std::size_t rowStart)
{
    // The last row no higher than the bottom of the view, unless the text is shorter.
    const TextLayout& layout = controller_.Layout();
    Row last = layout.RowAt(controller_.Store().Size());
    for (int rows = VisibleRows() - 1; rows > 0 && layout.PreviousRow(last); --rows) {
    }
    top_ = std::min(rowStart, layout.RowStart(last));
}

void MemoWindow::ScrollRows(int rows)
{
    const TextLayout& layout = controller_.Layout();
    Row row = TopRow();
    for (; rows > 0 && layout.NextRow(row); --rows) {
    }
    for (; rows < 0 && layout.PreviousRow(row); ++rows) {
    }
    SetTop(layout.RowStart(row));
    Refreshed();
}

void MemoWindow::ShowCaretRow()
{
    const TextLayout& layout = controller_.Layout();
    const Row caret = layout.RowAt(controller_.Caret());
    const std::size_t caretStart = layout.RowStart(caret);
    if (caretStart <= top_) {
        top_ = caretStart;
        return;
    }
    // Below the view: the caret's row becomes its last.
    Row row = caret;
    int above = 0;
    while (above < VisibleRows() - 1 && layout.PreviousRow(row) && layout.RowStart(row) > top_)
        ++above;
    if (above == VisibleRows() - 1)
        top_ = layout.RowStart(row);
}

void MemoWindow::PlaceCaret()
{
    if (GetFocus() != window_)
        return;
    const TextLayout& layout = controller_.Layout();
    const Row caret = layout.RowAt(controller_.Caret());
    Row row = TopRow();
    int y = 0;
    const int rows = VisibleRows() + 1;
    while (!(row == caret) && y < rows && layout.NextRow(row))
        ++y;
    const RECT text = TextRect();
    const int x = static_cast<int>(text.left + layout.XOf(controller_.Caret()));
    SetCaretPos(row == caret ? x : -1000, row == caret ? y * RowHeight() : -1000);
}

void MemoWindow::Refreshed()
{
    InvalidateRect(window_, nullptr, FALSE);
    PlaceCaret();
}

void MemoWindow::Paint(HDC dc, const RECT& area) const
{
    const bool enabled = IsWindowEnabled(window_);
    FillRect(dc, &area, GetSysColorBrush(readOnly_ || !enabled ? COLOR_3DFACE : COLOR_WINDOW));
    const HGDIOBJ oldFont = SelectObject(dc, font_ ? font_ : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    const TextLayout& layout = controller_.Layout();
    const TextStore& store = controller_.Store();
    const auto [selFrom, selTo] = controller_.SelectionRange();
    const RECT text = TextRect();
    const int height = RowHeight();
    const COLORREF normal = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    const COLORREF selected = GetSysColor(COLOR_HIGHLIGHTTEXT);
    std::wstring chars;
    std::vector<INT> widths;
    Row row = TopRow();
    for (int y = 0; y < area.bottom; y += height) {
        const TextLayout::Chunk chunk = layout.ChunkAt(row.chunk);
        const TextLayout::ChunkLayoutPtr laid = layout.Layout(chunk);
        const auto& rows = static_cast<const WidthParagraph&>(*laid->rows);
        const int from = rows.RowStart(row.line), to = rows.RowEnd(row.line);
        chars.resize(static_cast<std::size_t>(to - from));
        widths.resize(chars.size());
        double x = 0;
        for (int i = from; i < to; ++i) {
            const char ch = rows.Bytes()[static_cast<std::size_t>(i)];
            chars[static_cast<std::size_t>(i - from)] =
                ch == '\t' ? L' ' : static_cast<wchar_t>(AnsiToUtf16(std::string_view(&ch, 1))[0]);
            const double w = rows.WidthAt(i, x);
            widths[static_cast<std::size_t>(i - from)] = static_cast<INT>(w);
            x += w;
        }
        // Three runs: before the selection, in it, after it; a selected line break as the
        // width of a space after the row.
        const std::size_t start = chunk.start + static_cast<std::size_t>(from);
        const std::size_t end = chunk.start + static_cast<std::size_t>(to);
        const std::size_t inFrom = std::clamp(selFrom, start, end);
        const std::size_t inTo = std::clamp(selTo, start, end);
        const bool breakSelected =
            !layout.Wraps(row) && end < store.Size() && selFrom <= end && selTo > end;
        int left = static_cast<int>(text.left);
        for (int run = 0; run < 3; ++run) {
            const std::size_t a = run == 0 ? start : run == 1 ? inFrom : inTo;
            const std::size_t b = run == 0 ? inFrom : run == 1 ? inTo : end;
            int width = 0;
            for (std::size_t i = a; i < b; ++i)
                width += widths[i - start];
            if (run == 1 && (a < b || breakSelected)) {
                const int extra =
                    breakSelected ? static_cast<int>(typesetter_.GetMetrics().widths[' ']) : 0;
                RECT box{left, y, left + width + extra, y + height};
                FillRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
            }
            if (a < b) {
                SetTextColor(dc, run == 1 ? selected : normal);
                ExtTextOutW(dc, left, y, 0, nullptr, chars.data() + (a - start),
                            static_cast<UINT>(b - a), widths.data() + (a - start));
            }
            left += width;
        }
        if (!layout.NextRow(row))
            break;
    }
    SelectObject(dc, oldFont);
}

// --- keys --------------------------------------------------------------------------

bool MemoWindow::Key(WPARAM key)
{
    const KeyCommand command = CommandOf(static_cast<unsigned>(key), Held(VK_CONTROL),
                                         Held(VK_SHIFT), Held(VK_MENU), WantTabs);
    if (command.command == Command::None || (command.command == Command::Return && !WantReturns))
        return false;
    Execute(command);
    return true;
}

void MemoWindow::Typed(wchar_t ch)
{
    // A pair of surrogates is one character, which the code page lacks: one "?".
    if (ch >= 0xD800 && ch <= 0xDBFF) {
        highSurrogate_ = ch;
        return;
    }
    const bool low = ch >= 0xDC00 && ch <= 0xDFFF;
    if (low && !highSurrogate_)
        return;
    highSurrogate_ = 0;
    // Control characters are keys (Return, Tab, Escape, Ctrl+Backspace): not text.
    if (ch < 0x20 || ch == 0x7F)
        return;
    const std::u16string text(1, low ? u'?' : static_cast<char16_t>(ch));
    if (readOnly_)
        return;
    controller_.EditByKey(Command::Type, text);
}

bool MemoWindow::Execute(const KeyCommand& key)
{
    if (readOnly_ && ChangesText(key.command))
        return true;
    return DispatchKey(key, {}, *this);
}

void MemoWindow::PageKey(bool down, bool select)
{
    Page(down, select);
}

void MemoWindow::MoveKey(Command move, bool select)
{
    controller_.Move(move, select);
}

void MemoWindow::CopyKey()
{
    Copy();
}

void MemoWindow::SelectAllKey()
{
    controller_.SelectInView(0, controller_.Store().Size());
    Refreshed();
}

// An editing key (this and the keys below) brings the caret into view, whether or not it
// changed anything.
void MemoWindow::UndoKey()
{
    controller_.Undo();
    CaretIntoView();
}

void MemoWindow::RedoKey()
{
    controller_.Redo();
    CaretIntoView();
}

void MemoWindow::CutKey()
{
    Copy();
    controller_.DeleteSelection();
    CaretIntoView();
}

void MemoWindow::PasteKey()
{
    Paste();
    CaretIntoView();
}

void MemoWindow::EditKey(Command edit, std::u16string_view text)
{
    controller_.EditByKey(edit, text);
    CaretIntoView();
}

void MemoWindow::CaretIntoView()
{
    ShowCaretRow();
    Refreshed();
}

void MemoWindow::Page(bool down, bool select)
{
    // A screen on, the caret keeping its place on screen.
    const TextLayout& layout = controller_.Layout();
    if (controller_.WantedX() < 0)
        controller_.SetWantedX(layout.XOf(controller_.Caret()));
    const double x = controller_.WantedX();
    Row caret = layout.RowAt(controller_.Caret());
    int moved = 0;
    for (; moved < VisibleRows() && (down ? layout.NextRow(caret) : layout.PreviousRow(caret));
         ++moved) {
    }
    // On the last (first) row already: nothing moves, a selection stays.
    if (moved == 0) {
        CaretIntoView();
        return;
    }
    ScrollRows(down ? moved : -moved);
    controller_.MoveCaret(layout.PositionInRow(caret, x), select, true);
}

// --- the mouse ---------------------------------------------------------------------

std::size_t MemoWindow::PositionAt(POINT point) const
{
    // Above the screen are the rows before it, above the text its start, below it its end.
    const TextLayout& layout = controller_.Layout();
    Row row = TopRow();
    for (int y = 0; point.y < y; y -= RowHeight())
        if (!layout.PreviousRow(row))
            return 0;
    for (int y = 0; point.y >= y + RowHeight(); y += RowHeight())
        if (!layout.NextRow(row))
            return controller_.Store().Size();
    return layout.PositionInRow(row, point.x - TextRect().left);
}

void MemoWindow::Press(POINT point, bool shift)
{
    SetFocus(window_);
    SetCapture(window_);
    const DWORD now = GetMessageTime();
    const bool again = clicks_ > 0 && now - clickTime_ <= GetDoubleClickTime() &&
                       std::abs(point.x - clickAt_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                       std::abs(point.y - clickAt_.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    clicks_ = again ? clicks_ % 3 + 1 : 1;
    clickAt_ = point;
    clickTime_ = now;
    dragging_ = true;
    dragAt_ = point;
    const TextLayout& layout = controller_.Layout();
    const std::size_t pos = PositionAt(point);
    if (clicks_ == 3) {
        const auto [from, to] =
            clickUnits_.TakeLine(layout, controller_.Store(), controller_.Caret());
        controller_.Select(from, to);
        return;
    }
    if (clicks_ == 2) {
        const auto [lineStart, lineEnd] = layout.LineSpan(pos);
        const auto word = WordAt(controller_.Store(), pos, lineStart, lineEnd);
        controller_.SelectInView(word.first, word.second);
        clickUnits_.WordTaken(word);
        return;
    }
    if (shift && clickUnits_.Any()) {
        // The caret comes into view even where the selection stays, as any press brings it.
        if (!ExtendByUnits(point) && !readOnly_)
            CaretIntoView();
        return;
    }
    if (!shift)
        clickUnits_.Clear();
    controller_.MoveCaret(pos, shift);
}

void MemoWindow::DragTo(POINT point)
{
    if (clickUnits_.Any())
        ExtendByUnits(point);
    else
        controller_.MoveCaret(PositionAt(point), true);
}

bool MemoWindow::ExtendByUnits(POINT point)
{
    const auto extended = clickUnits_.ExtendTo(controller_.Layout(), controller_.Store(),
                                               PositionAt(point), point.x - TextRect().left);
    if (extended)
        controller_.Select(extended->first, extended->second);
    return extended.has_value();
}

void MemoWindow::Wheel(int delta, bool page)
{
    wheel_ += delta;
    const int notches = wheel_ / WHEEL_DELTA;
    wheel_ -= notches * WHEEL_DELTA;
    if (notches == 0)
        return;
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const bool pages = page || lines == WHEEL_PAGESCROLL;
    ScrollRows(-notches * (pages ? VisibleRows() : static_cast<int>(lines)));
}

// --- what UI Automation asks of the view -------------------------------------------

std::pair<std::size_t, std::size_t> MemoWindow::ShownSpan() const
{
    const TextLayout& layout = controller_.Layout();
    RECT client;
    GetClientRect(window_, &client);
    Row row = TopRow();
    for (int y = RowHeight(); y < client.bottom && layout.NextRow(row); y += RowHeight()) {
    }
    return {top_, layout.RowEnd(row)};
}

std::vector<RECT> MemoWindow::BoxesOf(std::size_t from, std::size_t to) const
{
    const TextLayout& layout = controller_.Layout();
    const TextStore& store = controller_.Store();
    const RECT text = TextRect();
    RECT client;
    GetClientRect(window_, &client);
    const int height = RowHeight();
    std::vector<RECT> boxes;
    Row row = TopRow();
    for (int y = 0; y < client.bottom; y += height) {
        const std::size_t start = layout.RowStart(row), end = layout.RowEnd(row);
        // A wrapped row's end is the next row's start: its x is past the row's last character.
        const bool wraps = layout.Wraps(row);
        const auto xOf = [&](std::size_t pos) {
            if (pos < end || !wraps || pos == start)
                return text.left + static_cast<int>(layout.XOf(pos));
            const auto last = static_cast<unsigned char>(store.At(pos - 1));
            return text.left + static_cast<int>(layout.XOf(pos - 1)) +
                   static_cast<int>(typesetter_.GetMetrics().widths[last]);
        };
        const bool last = !layout.NextRow(row);
        if (from == to && from >= start && (from < end || !wraps || last)) {
            const int x = xOf(from);
            boxes.push_back(RECT{x, y, x, y + height});
            break;
        }
        if (from < to && from <= end && to > start)
            boxes.push_back(
                RECT{xOf(std::max(from, start)), y, xOf(std::min(to, end)), y + height});
        if (last || end >= to)
            break;
    }
    return boxes;
}

void MemoWindow::ScrollTo(std::size_t from, std::size_t to, bool toTop)
{
    const TextLayout& layout = controller_.Layout();
    Row row = layout.RowAt(toTop ? from : to);
    for (int rows = toTop ? 0 : VisibleRows() - 1; rows > 0 && layout.PreviousRow(row); --rows) {
    }
    SetTop(layout.RowStart(row));
    Refreshed();
}

// --- the clipboard -----------------------------------------------------------------

void MemoWindow::Copy()
{
    if (controller_.HasSelection())
        PutOnClipboard(window_, controller_.SelectedText());
}

void MemoWindow::Paste()
{
    const std::u16string text = ClipboardText(window_);
    if (!text.empty())
        controller_.ReplaceText(controller_.Anchor(), controller_.Caret(), text,
                                UndoHistory::Origin::Paste);
}

void MemoWindow::ContextMenu(POINT point)
{
    // The edit control's menu as the system has it, in its language: wine names it, Windows
    // numbers it 1. Its items are the messages they send.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    HMENU menu = LoadMenuW(user32, L"EDITMENU");
    if (!menu)
        menu = LoadMenuW(user32, MAKEINTRESOURCEW(1));
    if (!menu)
        return;
    HMENU items = GetSubMenu(menu, 0);
    const bool selected = controller_.HasSelection();
    const auto enable = [items](UINT command, bool on) {
        EnableMenuItem(items, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(EM_UNDO, !readOnly_ && controller_.CanUndo());
    enable(WM_UNDO, !readOnly_ && controller_.CanUndo());
    enable(WM_CUT, !readOnly_ && selected);
    enable(WM_COPY, selected);
    enable(WM_PASTE, !readOnly_ && IsClipboardFormatAvailable(CF_UNICODETEXT));
    enable(WM_CLEAR, !readOnly_ && selected);
    enable(EM_SETSEL, controller_.Store().Size() > 0);
    if (point.x == -1 && point.y == -1) { // from the keyboard: at the caret
        GetCaretPos(&point);
        ClientToScreen(window_, &point);
    }
    const auto command = static_cast<UINT>(
        TrackPopupMenu(items, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                       point.x, point.y, 0, window_, nullptr));
    DestroyMenu(menu);
    if (command == EM_SETSEL)
        Execute({Command::SelectAll});
    else if (command != 0)
        SendMessageW(window_, command, 0, 0);
}

// --- an edit control's questions -----------------------------------------------------

int MemoWindow::RowCount() const
{
    const TextLayout& layout = controller_.Layout();
    Row row = layout.RowAt(0);
    int count = 1;
    while (layout.NextRow(row))
        ++count;
    return count;
}

int MemoWindow::RowIndexOf(std::size_t pos) const
{
    const TextLayout& layout = controller_.Layout();
    const Row target = layout.RowAt(std::min(pos, controller_.Store().Size()));
    Row row = layout.RowAt(0);
    int index = 0;
    while (!(row == target) && layout.NextRow(row))
        ++index;
    return index;
}

bool MemoWindow::RowByIndex(int index, Row& row) const
{
    const TextLayout& layout = controller_.Layout();
    row = layout.RowAt(0);
    for (; index > 0; --index)
        if (!layout.NextRow(row))
            return false;
    return index == 0;
}

LRESULT MemoWindow::GetLine(int index, wchar_t* buffer) const
{
    Row row;
    if (!buffer || !RowByIndex(index, row))
        return 0;
    WORD room = 0;
    std::memcpy(&room, buffer, sizeof room); // the buffer's size, in its first word
    const TextLayout& layout = controller_.Layout();
    const std::size_t start = layout.RowStart(row);
    const std::size_t count = std::min<std::size_t>(room, layout.RowEnd(row) - start);
    AnsiToUtf16(controller_.Store().Text(start, count), reinterpret_cast<char16_t*>(buffer));
    return static_cast<LRESULT>(count);
}

LRESULT MemoWindow::GetText(std::size_t size, wchar_t* buffer) const
{
    if (!buffer || size == 0)
        return 0;
    const std::size_t count = std::min(size - 1, controller_.Store().Size());
    auto* out = reinterpret_cast<char16_t*>(buffer);
    controller_.Store().ForEach(0, count,
                                [&out](std::string_view bytes) { out = AnsiToUtf16(bytes, out); });
    *out = u'\0';
    return static_cast<LRESULT>(count);
}

// --- messages ----------------------------------------------------------------------

LRESULT MemoWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    const TextLayout& layout = controller_.Layout();
    const std::size_t size = controller_.Store().Size();
    switch (message) {
    case WM_GETDLGCODE: {
        // Arrows and characters are the memo's; Tab moves on unless it takes tabs, Return
        // breaks the line when it takes returns, Escape is the form's.
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN) {
            if ((msg->wParam == VK_RETURN && WantReturns) || (msg->wParam == VK_TAB && WantTabs))
                code |= DLGC_WANTMESSAGE;
        }
        if (WantTabs)
            code |= DLGC_WANTTAB;
        return code;
    }
    case WM_SETFONT:
        SetFont(reinterpret_cast<HFONT>(wParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
        Resized();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window_, &paint);
        RECT client;
        GetClientRect(window_, &client);
        // Drawn aside and shown at once, so that nothing flickers.
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right),
                                                std::max<LONG>(1, client.bottom));
        const HGDIOBJ old = SelectObject(memory, bitmap);
        Paint(memory, client);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        EndPaint(window_, &paint);
        return 0;
    }
    case WM_ENABLE:
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
        CreateCaret(window_, nullptr, std::max(1, Scale(1, DpiOf(window_))), RowHeight());
        PlaceCaret();
        ShowCaret(window_);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        return 0;
    case WM_KEYDOWN:
        if (Key(wParam))
            return 0;
        break;
    case WM_SYSKEYDOWN:
        if (wParam == VK_BACK && Key(wParam)) // Alt+Backspace
            return 0;
        break;
    case WM_CHAR:
        Typed(static_cast<wchar_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        Press({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))},
              (wParam & MK_SHIFT) != 0);
        return 0;
    case WM_MOUSEMOVE:
        if (dragging_) {
            dragAt_ = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            RECT client;
            GetClientRect(window_, &client);
            // Held past the top or the bottom, the view scrolls a row at a time.
            if (dragAt_.y < 0 || dragAt_.y >= client.bottom)
                SetTimer(window_, DragScrollTimer, 50, nullptr);
            else
                KillTimer(window_, DragScrollTimer);
            DragTo(dragAt_);
        }
        return 0;
    case WM_TIMER:
        if (wParam == DragScrollTimer && dragging_) {
            ScrollRows(dragAt_.y < 0 ? -1 : 1);
            DragTo(dragAt_);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (dragging_) {
            dragging_ = false;
            KillTimer(window_, DragScrollTimer);
            if (GetCapture() == window_)
                ReleaseCapture();
        }
        return 0;
    case WM_CONTEXTMENU:
        ContextMenu({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_MOUSEWHEEL:
        Wheel(GET_WHEEL_DELTA_WPARAM(wParam), (wParam & (MK_CONTROL | MK_SHIFT)) != 0);
        return 0;

    case WM_GETOBJECT:
        if (static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CLIENT))
            if (const LRESULT object = MemoAccessibleObject(window_, wParam))
                return object;
        if (static_cast<LONG>(lParam) == static_cast<LONG>(uia::RootObjectId))
            if (const LRESULT object = automation_.Answer(wParam, lParam))
                return object;
        break;
    case MemoAutomation::CallMessage:
        automation_.RunCalls();
        return 0;
    case WM_DESTROY:
        automation_.Disconnect();
        break;

    // What an edit control answers.
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(size);
    case WM_GETTEXT:
        return GetText(wParam, reinterpret_cast<wchar_t*>(lParam));
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        AnsiString bytes = text ? Utf16ToAnsi(KeepToCodePage(text)) : AnsiString();
        if (!FollowsReadingRules(bytes))
            bytes = ApplyReadingRules(bytes);
        SetText(std::move(bytes));
        return TRUE;
    }
    case EM_GETSEL: {
        const auto [from, to] = controller_.SelectionRange();
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
        return from > 0xFFFF || to > 0xFFFF ? -1 : MAKELRESULT(from, to);
    }
    case EM_SETSEL: {
        // -1 to start: nothing selected; -1 to end (or past it): to the end.
        const auto start = static_cast<std::ptrdiff_t>(wParam);
        const auto end = static_cast<std::ptrdiff_t>(lParam);
        if (start < 0) {
            controller_.MoveCaret(controller_.Caret(), false);
            return 0;
        }
        const auto clamp = [size](std::ptrdiff_t at) {
            return at < 0 ? size : std::min(static_cast<std::size_t>(at), size);
        };
        controller_.SetSelection(clamp(start), clamp(end));
        return 0;
    }
    case EM_REPLACESEL:
        if (lParam)
            controller_.ReplaceText(controller_.Anchor(), controller_.Caret(),
                                    reinterpret_cast<const char16_t*>(lParam));
        return 0;
    case EM_SCROLLCARET:
        CaretIntoView();
        return TRUE;
    case EM_GETLINECOUNT:
        return RowCount();
    case EM_GETFIRSTVISIBLELINE:
        return RowIndexOf(top_);
    case EM_LINEINDEX: {
        Row row;
        if (static_cast<int>(wParam) == -1)
            return static_cast<LRESULT>(layout.RowStart(layout.RowAt(controller_.Caret())));
        return RowByIndex(static_cast<int>(wParam), row)
                   ? static_cast<LRESULT>(layout.RowStart(row))
                   : -1;
    }
    case EM_LINEFROMCHAR:
        return RowIndexOf(static_cast<int>(wParam) == -1 ? controller_.SelectionRange().first
                                                         : static_cast<std::size_t>(wParam));
    case EM_LINELENGTH: {
        const std::size_t pos =
            static_cast<int>(wParam) == -1 ? controller_.Caret() : std::min(wParam, WPARAM(size));
        const Row row = layout.RowAt(pos);
        std::size_t end = layout.RowEnd(row);
        return static_cast<LRESULT>(end - layout.RowStart(row));
    }
    case EM_GETLINE:
        return GetLine(static_cast<int>(wParam), reinterpret_cast<wchar_t*>(lParam));
    case EM_GETMODIFY:
        return controller_.IsModified();
    case EM_SETMODIFY:
        controller_.SetModified(wParam != 0);
        return 0;
    case EM_CANUNDO:
        return controller_.CanUndo();
    case EM_UNDO:
    case WM_UNDO:
        if (readOnly_ || !controller_.CanUndo())
            return FALSE;
        controller_.Undo();
        return TRUE;
    case EM_SETREADONLY:
        SetReadOnly(wParam != 0);
        return TRUE;
    case WM_COPY:
        Copy();
        return 0;
    case WM_CUT:
        if (!readOnly_)
            Execute({Command::Cut});
        return 0;
    case WM_PASTE:
        if (!readOnly_)
            Paste();
        return 0;
    case WM_CLEAR:
        if (!readOnly_)
            controller_.DeleteSelection();
        return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}
