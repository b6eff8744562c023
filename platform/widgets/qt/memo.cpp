#include "memo.h"

#include "exceptions.h"
#include "fileio.h"
#include "formresource.h"
#include "memoeditor.h"
#include "textfile.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <vector>

namespace {

// A wait cursor for as long as a load or save takes, however it ends.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The memo's bytes as they lie in its store, one piece after another: nothing is
// copied or converted on the way to the file.
class StoreBytes : public ByteSource
{
public:
    explicit StoreBytes(const TextStore& store) : size_(store.Size())
    {
        store.ForEach(0, size_, [this](std::string_view bytes) { pieces_.push_back(bytes); });
    }

    std::string_view Next() override
    {
        return next_ < pieces_.size() ? pieces_[next_++] : std::string_view();
    }

    std::size_t Size() override { return size_; }

private:
    std::vector<std::string_view> pieces_;
    std::size_t next_ = 0;
    std::size_t size_;
};

bool SameText(const TextStore& store, std::string_view text)
{
    if (store.Size() != text.size())
        return false;
    bool same = true;
    std::size_t at = 0;
    store.ForEach(0, store.Size(), [&](std::string_view bytes) {
        same = same && text.substr(at, bytes.size()) == bytes;
        at += bytes.size();
    });
    return same;
}

} // namespace

AnsiString TStrings::GetText() const
{
    return memo_.Editor()->Text();
}

void TStrings::SetText(const AnsiString& text)
{
    Assign(text);
}

void TStrings::Assign(AnsiString text)
{
    if (!FollowsReadingRules(text))
        text = ApplyReadingRules(text);
    if (text.size() > memo_.Capacity())
        throw EOutOfResources::MemoCapacity();
    MemoEditor& editor = *memo_.Editor();
    if (SameText(editor.Store(), text))
        return;
    editor.SetText(std::move(text));
}

void TStrings::LoadFromFile(const SystemString& fileName)
{
    WaitCursor wait;
    ReadBuffer bytes = ReadFileBuffer(fileName, memo_.Capacity());
    // As read, when it follows the rules already: no copy of a large file.
    if (!FollowsReadingRules(bytes.View())) {
        Assign(ApplyReadingRules(bytes.View()));
        return;
    }
    MemoEditor& editor = *memo_.Editor();
    if (!SameText(editor.Store(), bytes.View()))
        editor.SetText(std::move(bytes));
}

void TStrings::SaveToFile(const SystemString& fileName)
{
    WaitCursor wait;
    StoreBytes bytes(memo_.Editor()->Store());
    WriteFileContent(fileName, bytes);
}

TMemo::TMemo(TComponent* Owner) : TWinControl(Owner), strings_(*this), Lines(&strings_)
{
    auto editor = std::make_unique<MemoEditor>();
    editor_ = editor.get();
    SetWidget(editor.release());
}

TMemo::~TMemo() = default;

bool TMemo::GetModified() const
{
    return editor_->IsModified();
}

void TMemo::SetModified(const bool& modified)
{
    editor_->SetModified(modified);
}

bool TMemo::ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader)
{
    if (name == "WordWrap") {
        editor_->SetWordWrap(reader.Bool(value));
    } else if (name == "ScrollBars") {
        // The editor shows no scroll bars; a resource that asks for them is refused
        // rather than shown otherwise than it says.
        if (reader.Choice(value, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}) != 0)
            reader.Fail("a memo shows no scroll bars");
    } else if (name == "WantReturns") {
        editor_->WantReturns = reader.Bool(value);
    } else if (name == "WantTabs") {
        editor_->WantTabs = reader.Bool(value);
    } else if (name == "ReadOnly") {
        editor_->ReadOnly = reader.Bool(value);
    } else if (name == "MaxLength") {
        if (reader.Int(value) != 0)
            reader.Fail("a memo has no length limit of its own");
    } else if (name == "Lines") {
        if (!value.isArray())
            reader.Fail("Lines must be a list of lines");
        AnsiString text;
        const QJsonArray lines = value.toArray();
        for (qsizetype i = 0; i < lines.size(); ++i)
            text += (i ? "\r\n" : "") + reader.Text(lines.at(i));
        Lines->Text = text;
    } else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}
