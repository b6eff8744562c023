#include "memo.h"

#include "busywindow.h"
#include "exceptions.h"
#include "fileio.h"
#include "memowindow.h"
#include "storebytes.h"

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

// A save of up to this size is written at once; a larger one in pieces, with the window
// answering between them.
constexpr std::size_t WholeText = 64 << 10;

// The store's bytes, one piece after another, the window answering between them.
class AnsweringBytes : public ByteSource
{
public:
    AnsweringBytes(const TextStore& store, BusyWindow& busy) : bytes_(store, Piece), busy_(busy) {}

    std::string_view Next() override
    {
        if (done_ > 0)
            busy_.Step(done_); // an end asked for meanwhile waits for the save
        const std::string_view piece = bytes_.Next();
        done_ += piece.size();
        return piece;
    }

    std::size_t Size() override { return bytes_.Size(); }

private:
    static constexpr std::size_t Piece = 1 << 20;
    StoreBytes bytes_;
    BusyWindow& busy_;
    std::size_t done_ = 0;
};

} // namespace

TMemo::TMemo(TComponent* Owner) : TWinControl(Owner), strings_(*this), Lines(&strings_)
{
    auto window = std::make_unique<MemoWindow>(*this);
    SetPeer(std::make_unique<ControlPeer>(window->Window()));
    Peer()->State = std::move(window);
}

TMemo::~TMemo() = default;

void TMemo::SetModified(const bool& modified)
{
    MemoWindowOf(this).Controller().SetModified(modified);
}

void TMemo::SetWordWrap(bool wordWrap)
{
    // The view follows the caret down, not sideways: rows always wrap here.
    if (!wordWrap)
        throw EResourceError("a memo on Windows always wraps its words");
}

void TMemo::SetWantReturns(bool wantReturns)
{
    MemoWindowOf(this).WantReturns = wantReturns;
}

void TMemo::SetWantTabs(bool wantTabs)
{
    MemoWindowOf(this).WantTabs = wantTabs;
}

void TMemo::SetReadOnly(bool readOnly)
{
    MemoWindowOf(this).SetReadOnly(readOnly);
}

void TStrings::PutInEditor(AnsiString text)
{
    MemoWindow& window = MemoWindowOf(&memo_);
    if (!SameText(window.Controller().Store(), text))
        window.SetText(std::move(text));
}

void TStrings::PutInEditor(ReadBuffer text)
{
    MemoWindow& window = MemoWindowOf(&memo_);
    if (!SameText(window.Controller().Store(), text.View()))
        window.SetText(std::move(text));
}

void TStrings::LoadFromFile(const SystemString& fileName)
{
    WaitCursor wait;
    Load(fileName);
}

void TStrings::SaveToFile(const SystemString& fileName)
{
    WaitCursor wait;
    const TextStore& store = MemoWindowOf(&memo_).Controller().Store();
    if (store.Size() <= WholeText) {
        StoreBytes bytes(store);
        WriteFileContent(fileName, bytes);
        return;
    }
    BusyWindow busy(GetAncestor(WindowOf(&memo_), GA_ROOT), store.Size());
    AnsweringBytes bytes(store, busy);
    WriteFileContent(fileName, bytes);
}
