#include "memo.h"

#include "codepage.h"
#include "exceptions.h"
#include "fileio.h"
#include "formresource.h"
#include "qtext.h"
#include "textfile.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <algorithm>

namespace {

// Ends the update state however the load or save ends.
class UpdateGuard
{
public:
    explicit UpdateGuard(std::function<void(bool)> setState) : setState_(std::move(setState))
    {
        setState_(true);
    }
    ~UpdateGuard() { setState_(false); }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;

private:
    std::function<void(bool)> setState_;
};

// The editor widget: whatever text comes in, typed, composed or pasted, enters
// within the code page.
class MemoEditor : public QPlainTextEdit
{
public:
    bool WantReturns = true;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (isReturn && !WantReturns) {
            event->ignore();
            return;
        }
        const QString kept = KeepToCodePage(event->text());
        if (kept == event->text()) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                       event->nativeVirtualKey(), event->nativeModifiers(), kept,
                       event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QPlainTextEdit::keyPressEvent(&copy);
        event->setAccepted(copy.isAccepted());
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        const QString kept = KeepToCodePage(event->commitString());
        if (kept == event->commitString()) {
            QPlainTextEdit::inputMethodEvent(event);
            return;
        }
        QInputMethodEvent copy(event->preeditString(), event->attributes());
        copy.setCommitString(kept, event->replacementStart(), event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&copy);
    }

    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source->hasText())
            return;
        QMimeData kept;
        kept.setText(KeepToCodePage(source->text()));
        QPlainTextEdit::insertFromMimeData(&kept);
    }
};

// The document's text as bytes, encoded a piece at a time as it is written.
class DocumentBytes : public ByteSource
{
public:
    explicit DocumentBytes(const QString& document)
        : document_(reinterpret_cast<const char16_t*>(document.utf16()),
                    static_cast<std::size_t>(document.size())),
          rest_(document_)
    {}

    std::string_view Next() override
    {
        const std::u16string_view slice = rest_.substr(0, PieceLength);
        rest_.remove_prefix(slice.size());
        EncodeEditorText(slice, piece_);
        return piece_;
    }

    std::size_t Size() override
    {
        // Each block separator becomes CR LF.
        return document_.size() +
               static_cast<std::size_t>(std::count(document_.begin(), document_.end(), u'\u2029'));
    }

private:
    static constexpr std::size_t PieceLength = std::size_t{1} << 18;

    const std::u16string_view document_;
    std::u16string_view rest_;
    AnsiString piece_;
};

} // namespace

class TMemo::Strings : public TStrings
{
public:
    explicit Strings(TMemo& memo) : memo_(memo) {}

protected:
    AnsiString GetTextStr() const override
    {
        // Not toPlainText(): it turns the no-break space into a plain one.
        const QString raw = memo_.editor_->document()->toRawText();
        return EncodeEditorText(
            {reinterpret_cast<const char16_t*>(raw.utf16()), static_cast<std::size_t>(raw.size())});
    }

    void SetTextStr(AnsiString text) override
    {
        if (!FollowsReadingRules(text))
            text = ApplyReadingRules(text);
        if (text.size() > memo_.capacity_)
            throw EOutOfResources::MemoCapacity();
        QString document(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
        document.truncate(static_cast<qsizetype>(
            DecodeEditorText(text, reinterpret_cast<char16_t*>(document.data()))));
        AnsiString().swap(text); // only one copy of a large text at a time

        // The same text again leaves the editor as it is: cursor, undo and mark.
        QTextDocument* current = memo_.editor_->document();
        if (current->characterCount() - 1 == document.size() && current->toRawText() == document)
            return;
        memo_.editor_->setPlainText(document);
    }

    void WriteTextTo(const AnsiString& fileName) override
    {
        // Encoded while it is written: a large text is not held twice in full.
        const QString document = memo_.editor_->document()->toRawText();
        DocumentBytes bytes(document);
        WriteFileContent(fileName, bytes);
    }

    std::size_t Capacity() const override { return memo_.capacity_; }

    void SetUpdateState(bool updating) override
    {
        if (updating)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

private:
    TMemo& memo_;
};

void TStrings::LoadFromFile(const AnsiString& fileName)
{
    UpdateGuard update([this](bool updating) { SetUpdateState(updating); });
    SetTextStr(ReadFileContent(fileName, Capacity()));
}

void TStrings::SaveToFile(const AnsiString& fileName)
{
    UpdateGuard update([this](bool updating) { SetUpdateState(updating); });
    WriteTextTo(fileName);
}

void TStrings::WriteTextTo(const AnsiString& fileName)
{
    WriteFileContent(fileName, GetTextStr());
}

TMemo::TMemo(TComponent* Owner)
    : TWinControl(Owner), strings_(std::make_unique<Strings>(*this)), Lines(strings_.get())
{
    auto editor = std::make_unique<MemoEditor>();
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->setTabChangesFocus(true);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor_ = editor.get();
    SetWidget(editor.release());
}

TMemo::~TMemo() = default;

bool TMemo::GetModified() const
{
    return editor_->document()->isModified();
}

void TMemo::SetModified(const bool& modified)
{
    editor_->document()->setModified(modified);
}

bool TMemo::ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader)
{
    if (name == "WordWrap") {
        editor_->setLineWrapMode(reader.Bool(value) ? QPlainTextEdit::WidgetWidth
                                                    : QPlainTextEdit::NoWrap);
    } else if (name == "ScrollBars") {
        const int bars = reader.Choice(value, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
        editor_->setHorizontalScrollBarPolicy((bars & 1) ? Qt::ScrollBarAlwaysOn
                                                         : Qt::ScrollBarAlwaysOff);
        editor_->setVerticalScrollBarPolicy((bars & 2) ? Qt::ScrollBarAlwaysOn
                                                       : Qt::ScrollBarAlwaysOff);
    } else if (name == "WantReturns") {
        static_cast<MemoEditor*>(editor_)->WantReturns = reader.Bool(value);
    } else if (name == "WantTabs") {
        editor_->setTabChangesFocus(!reader.Bool(value));
    } else if (name == "ReadOnly") {
        editor_->setReadOnly(reader.Bool(value));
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
