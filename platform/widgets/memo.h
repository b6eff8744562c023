#pragma once

#include "controls.h"
#include "property.h"

#include <cstddef>
#include <memory>

class ReadBuffer;
class ReadingRulesScan;
class TMemo;

// The most editor text, in bytes, a memo takes from a file or from its Lines. The
// memo keeps the bytes as read and lays out only what it shows, so a file at this
// limit opens in under a second on a 2-core machine, with about as much memory as the
// file is large; screen readers count characters in an int, which it stays within.
inline constexpr std::size_t MemoCapacity = std::size_t{1} << 30;

// The lines of the memo's text as one string with CR LF breaks.
class TStrings
{
public:
    explicit TStrings(TMemo& memo) : memo_(memo) {}
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    // Applies the reading rules of a text file; the same text again leaves the memo as
    // it is (caret, undo and modified mark).
    void SetText(const AnsiString& text);
    // The program only sets the text; its tests read what the editor holds.
    Property<TStrings, AnsiString, nullptr, &TStrings::SetText> Text{this};

    // The file's whole content becomes the text (see SetText for the rules).
    void LoadFromFile(const SystemString& fileName);
    // The text, byte for byte, becomes the file's whole content.
    void SaveToFile(const SystemString& fileName);

private:
    // The reading rules applied and the size checked, the text goes to the editor.
    void Replace(AnsiString text);
    // Each half's: the text into the system's editor, unless it holds that text already.
    void PutInEditor(AnsiString text);
    void PutInEditor(ReadBuffer text);
    // The file read into the editor, under each half's wait cursor.
    void Load(const SystemString& fileName);
    // Once the text is shown: raises ETextCut when the file's bytes held a zero byte, where
    // the text ended, so that the user knows what of the file the editor lacks.
    static void TellCut(const SystemString& fileName, const ReadingRulesScan& scan,
                        std::size_t size);

    TMemo& memo_;
};

// A multi-line editor holding the editor text: 8-bit Windows-1251 text with CR LF
// breaks. Characters the code page cannot hold enter as "?", however they arrive.
class TMemo : public TWinControl
{
    TStrings strings_; // before Lines, which points at it

public:
    explicit TMemo(TComponent* Owner);
    ~TMemo() override;

    TStrings* const Lines;

    void SetModified(const bool& modified);
    Property<TMemo, bool, nullptr, &TMemo::SetModified> Modified{this}; // set only, as Text

    std::size_t Capacity() const { return capacity_; }
    void SetCapacity(std::size_t capacity) { capacity_ = capacity; }

    void SetWordWrap(bool wordWrap);
    void SetWantReturns(bool wantReturns);
    void SetWantTabs(bool wantTabs);
    void SetReadOnly(bool readOnly);

    bool ReadProperty(std::string_view name, const JsonValue& value, TReader& reader) override;

private:
    std::size_t capacity_ = MemoCapacity;
};
