#include "memo.h"

#include "fileio.h"
#include "memoeditor.h"
#include "qtpeer.h"
#include "storebytes.h"

#include <QApplication>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

// A wait cursor for as long as a load or save of a large text takes, however it ends.
// A smaller one is done before a cursor could be seen, and the first wait cursor of a
// run costs more than such a load (the cursor theme read from disk: 3 to 4 ms).
constexpr std::uintmax_t LargeText = std::uintmax_t{8} << 20;

class WaitCursor
{
public:
    explicit WaitCursor(std::uintmax_t size) : shown_(size >= LargeText)
    {
        if (shown_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (shown_)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    const bool shown_;
};

// The size of the file under the name, or 0: only a guess at how long reading it takes.
std::uintmax_t FileSizeGuess(const SystemString& fileName)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(fileName, error);
    return error ? 0 : size;
}

} // namespace

MemoEditor* EditorOf(const TMemo* memo)
{
    return static_cast<MemoEditor*>(WidgetOf(memo));
}

void TStrings::PutInEditor(AnsiString text)
{
    MemoEditor& editor = *EditorOf(&memo_);
    if (SameText(editor.Store(), text))
        return;
    editor.SetText(std::move(text));
}

void TStrings::PutInEditor(ReadBuffer text)
{
    MemoEditor& editor = *EditorOf(&memo_);
    if (!SameText(editor.Store(), text.View()))
        editor.SetText(std::move(text));
}

void TStrings::LoadFromFile(const SystemString& fileName)
{
    const WaitCursor wait(FileSizeGuess(fileName));
    Load(fileName);
}

void TStrings::SaveToFile(const SystemString& fileName)
{
    const TextStore& store = EditorOf(&memo_)->Store();
    const WaitCursor wait(store.Size());
    StoreBytes bytes(store);
    WriteFileContent(fileName, bytes);
}

TMemo::TMemo(TComponent* Owner) : TWinControl(Owner), strings_(*this), Lines(&strings_)
{
    SetPeer(std::make_unique<ControlPeer>(new MemoEditor)); // the peer owns it
}

TMemo::~TMemo() = default;

void TMemo::SetModified(const bool& modified)
{
    EditorOf(this)->SetModified(modified);
}

void TMemo::SetWordWrap(bool wordWrap)
{
    EditorOf(this)->SetWordWrap(wordWrap);
}

void TMemo::SetWantReturns(bool wantReturns)
{
    EditorOf(this)->WantReturns = wantReturns;
}

void TMemo::SetWantTabs(bool wantTabs)
{
    EditorOf(this)->WantTabs = wantTabs;
}

void TMemo::SetReadOnly(bool readOnly)
{
    EditorOf(this)->ReadOnly = readOnly;
}
