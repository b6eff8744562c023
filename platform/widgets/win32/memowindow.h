#pragma once

#include "clickunits.h"
#include "keydispatch.h"
#include "memocontroller.h"
#include "memouia.h"
#include "widthparagraph.h"
#include "win32peer.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The memo's window on Windows: a window of the program's own class, drawn with GDI from
// the rows of the same engine as on Linux, with the system caret, the keys of the shared
// table, the mouse, the wheel and the clipboard; it answers the messages other programs
// send an edit control. It shows no scroll bars; the view follows the caret.
class MemoWindow : public WindowState, private MemoController::View, private KeyTarget
{
public:
    // Makes the window, a child of the control's owner (see CreateChildWindow).
    explicit MemoWindow(TControl& control);

    HWND Window() const { return window_; }
    MemoController& Controller() { return controller_; }
    const MemoController& Controller() const { return controller_; }

    // The whole text, new: the view at its start, nothing to undo.
    void SetText(AnsiString text);
    void SetText(ReadBuffer text);

    bool WantReturns = true;
    bool WantTabs = false;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // The text of the label that names it (its FocusControl), for a screen reader.
    std::wstring Label() const;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    // What UI Automation asks of the view.
    MemoAutomation& Automation() { return automation_; }
    // The text in sight: from the top row's start to the end of the last row shown.
    std::pair<std::size_t, std::size_t> ShownSpan() const;
    // The boxes (client coordinates) of the rows in sight within [from, to], one a row; for
    // from == to, the caret's place there, no wider than the caret.
    std::vector<RECT> BoxesOf(std::size_t from, std::size_t to) const;
    // The position nearest a point of the client area.
    std::size_t PositionAt(POINT point) const;
    // The view moved to show [from, to]: its first row at the top, or its last at the bottom.
    void ScrollTo(std::size_t from, std::size_t to, bool toTop);

private:
    using Row = TextLayout::Row;

    // MemoController::View
    void TextChanging(std::size_t pos, std::size_t removed) override;
    void TextChanged(std::size_t pos, std::size_t removed, std::size_t inserted,
                     bool keepStart) override;
    void CaretSet(bool moved, bool show) override;

    // The view.
    void SetFont(HFONT font);
    void Resized();
    int RowHeight() const;
    int VisibleRows() const;
    RECT TextRect() const;
    Row TopRow() const { return controller_.Layout().RowAt(top_); }
    void SetTop(std::size_t rowStart);
    void ScrollRows(int rows);
    void ShowCaretRow();
    void PlaceCaret();
    void Paint(HDC dc, const RECT& area) const;
    void Refreshed(); // painted again, the caret where it now is
    void CaretIntoView();
    void Assigned(); // a whole new text

    // Input.
    bool Key(WPARAM key);
    void Typed(wchar_t ch);
    bool Execute(const KeyCommand& key);
    // KeyTarget
    void PageKey(bool down, bool select) override;
    void MoveKey(Command move, bool select) override;
    void CopyKey() override;
    void SelectAllKey() override;
    void UndoKey() override;
    void RedoKey() override;
    void CutKey() override;
    void PasteKey() override;
    void EditKey(Command edit, std::u16string_view text) override;
    void Page(bool down, bool select);
    void Press(POINT point, bool shift);
    void DragTo(POINT point);
    // After a double or third click, extends by what it took; false where it stays.
    bool ExtendByUnits(POINT point);
    void Wheel(int delta, bool page);

    // The clipboard.
    void Copy();
    void Paste();
    // The system's own menu of an edit control, at `point` (screen), its commands sent here.
    void ContextMenu(POINT point);

    // What other programs ask of an edit control, by rows as shown.
    int RowCount() const;
    int RowIndexOf(std::size_t pos) const;
    bool RowByIndex(int index, Row& row) const;
    LRESULT GetLine(int index, wchar_t* buffer) const;
    LRESULT GetText(std::size_t size, wchar_t* buffer) const;

    HWND window_;
    WidthTypesetter typesetter_;
    MemoController controller_{*this, typesetter_};
    HFONT font_ = nullptr;
    bool readOnly_ = false;
    std::size_t top_ = 0; // the start of the row at the top
    std::size_t changeEnd_ = 0;
    // A press of the left button: how many clicks in a row, where, when; what it took.
    int clicks_ = 0;
    POINT clickAt_{};
    DWORD clickTime_ = 0;
    ClickUnits clickUnits_;
    POINT dragAt_{};
    bool dragging_ = false;
    int wheel_ = 0;
    wchar_t highSurrogate_ = 0;
    MemoAutomation automation_{*this}; // first to go, while the memo is whole
};

// The memo's window of a memo control.
MemoWindow& MemoWindowOf(const TControl* memo);
