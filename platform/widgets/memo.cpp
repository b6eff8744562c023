/*
 * Brings text into the memo from a string, a file or a form resource, and applies the memo's
 * properties. Strings, the resource's Lines included, pass through Replace, which applies the
 * reading rules and checks the size. A file whose bytes already follow the rules skips Replace and
 * goes to the editor in its read buffer.
 */
#include "memo.h"

#include "exceptions.h"
#include "fileio.h"
#include "formresource.h"
#include "textfile.h"

#include <optional>

void TStrings::SetText(const AnsiString& text)
{
    Replace(text);
}

void TStrings::Replace(AnsiString text)
{
    if (!FollowsReadingRules(text))
        text = ApplyReadingRules(text);
    // Checked after the rules, which may change the length, and before the editor is touched, so a
    // text too large leaves the old one in place.
    if (text.size() > memo_.Capacity())
        throw EOutOfResources::MemoCapacity();
    PutInEditor(std::move(text));
}

void TStrings::Load(const SystemString& fileName)
{
    // Filled in during the read, so the bytes need no second pass to choose the path below.
    ReadingRulesScan scan;
    ReadBuffer bytes = ReadFileBuffer(fileName, memo_.Capacity(), &scan);
    // As read, when it follows the rules already: no copy of a large file.
    if (!scan.Follows()) {
        Replace(ApplyReadingRules(bytes.View()));
        // Comes after Replace because it may throw, and the text must be in the editor by then.
        TellCut(fileName, scan, bytes.Size());
        return;
    }
    PutInEditor(std::move(bytes));
}

void TStrings::TellCut(const SystemString& fileName, const ReadingRulesScan& scan, std::size_t size)
{
    // A zero byte at offset 40 of a 100-byte file reports 60 bytes cut, the zero included.
    if (const std::optional<std::size_t> zero = scan.ZeroAt())
        throw ETextCut(fileName, size - *zero, size);
}

bool TMemo::ReadProperty(std::string_view name, const JsonValue& value, TReader& reader)
{
    if (name == "WordWrap") {
        SetWordWrap(reader.Bool(value));
    } else if (name == "ScrollBars") {
        // The editor shows no scroll bars; a resource that asks for them is refused
        // rather than shown otherwise than it says.
        if (reader.Choice(value, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}) != 0)
            reader.Fail("a memo shows no scroll bars");
    } else if (name == "WantReturns") {
        SetWantReturns(reader.Bool(value));
    } else if (name == "WantTabs") {
        SetWantTabs(reader.Bool(value));
    } else if (name == "ReadOnly") {
        SetReadOnly(reader.Bool(value));
    } else if (name == "MaxLength") {
        if (reader.Int(value) != 0)
            reader.Fail("a memo has no length limit of its own");
    } else if (name == "Lines") {
        if (!value.is_array())
            reader.Fail("Lines must be a list of lines");
        AnsiString text;
        // Breaks go only between lines: "a" and "b" give "a\r\nb", and an empty list gives an
        // empty text.
        for (std::size_t i = 0; i < value.size(); ++i)
            text += (i ? "\r\n" : "") + reader.Text(value[i]);
        Lines->Text = text;
    } else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}
