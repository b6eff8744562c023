#pragma once

#include "controls.h"
#include "property.h"

#include <cstddef>
#include <limits>
#include <memory>

class QPlainTextEdit;
class TMemo;

// The most editor text, in bytes, a memo takes from a file or from its Lines. Qt needs
// about 6.5 kB of memory and 120 us of work per kilobyte of text it shows, so a file
// at this limit opens in about 15 s with 0.8 GiB on a 2-core machine.
inline constexpr std::size_t MemoCapacity = std::size_t{128} << 20;

// The lines of a text as one string with CR LF breaks.
class TStrings
{
public:
    virtual ~TStrings() = default;
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    AnsiString GetText() const { return GetTextStr(); }
    void SetText(const AnsiString& text) { SetTextStr(text); }
    Property<TStrings, AnsiString, &TStrings::GetText, &TStrings::SetText> Text{this};

    // The file's whole content becomes the text (see SetTextStr for the rules).
    void LoadFromFile(const AnsiString& fileName);
    // The text, byte for byte, becomes the file's whole content.
    void SaveToFile(const AnsiString& fileName);

protected:
    virtual AnsiString GetTextStr() const = 0;
    virtual void SetTextStr(AnsiString text) = 0;
    // Writes the text as the file's whole content.
    virtual void WriteTextTo(const AnsiString& fileName);
    virtual std::size_t Capacity() const { return std::numeric_limits<std::size_t>::max(); }
    // Around a load or save, which may take a while.
    virtual void SetUpdateState(bool) {}
};

// A multi-line editor holding the editor text: 8-bit Windows-1251 text with CR LF
// breaks. Characters the code page cannot hold enter as "?", however they arrive.
class TMemo : public TWinControl
{
    std::unique_ptr<TStrings> strings_; // before Lines, which points at it

public:
    explicit TMemo(TComponent* Owner);
    ~TMemo() override;

    TStrings* const Lines;

    bool GetModified() const;
    void SetModified(const bool& modified);
    Property<TMemo, bool, &TMemo::GetModified, &TMemo::SetModified> Modified{this};

    std::size_t Capacity() const { return capacity_; }
    void SetCapacity(std::size_t capacity) { capacity_ = capacity; }

    QPlainTextEdit* Editor() const { return editor_; }

    bool ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader) override;

private:
    class Strings;

    QPlainTextEdit* editor_;
    std::size_t capacity_ = MemoCapacity;
};
