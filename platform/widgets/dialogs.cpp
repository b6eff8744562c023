/*
 * Reads a dialog's properties from its form resource, splits the Filter string into entries, and
 * starts the dialog. Both Execute methods go through Run and differ only in the purpose they pass.
 * A property not named here goes on to TComponent, whose answer is returned.
 */
#include "dialogs.h"

#include "formresource.h"

#include <algorithm>

namespace {

// Empty parts are kept, so n separators give n + 1 parts and an empty text gives one empty part.
std::vector<AnsiString> Split(const AnsiString& text, char separator)
{
    std::vector<AnsiString> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != AnsiString::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

} // namespace

std::vector<FilterEntry> FilterEntries(const AnsiString& filter)
{
    const std::vector<AnsiString> parts = Split(filter, '|');
    std::vector<FilterEntry> entries;
    // With "Text|*.txt;*.log|All" there are three parts: i = 0 gives one entry with two patterns,
    // and i = 2 ends the loop.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FilterEntry& entry = entries.emplace_back(FilterEntry{parts[i], {}});
        for (AnsiString& pattern : Split(parts[i + 1], ';'))
            if (!pattern.empty())
                entry.patterns.push_back(std::move(pattern));
    }
    return entries;
}

bool TOpenDialog::Execute()
{
    return Run(Purpose::Open);
}

bool TSaveDialog::Execute()
{
    return Run(Purpose::Save);
}

bool TOpenDialog::ReadProperty(std::string_view name, const JsonValue& value, TReader& reader)
{
    if (name == "Filter")
        Filter = reader.Text(value);
    else if (name == "FilterIndex")
        FilterIndex = reader.Int(value);
    else if (name == "Title")
        Title = reader.Text(value);
    else if (name == "InitialDir")
        InitialDir = reader.SystemText(value);
    else if (name == "DefaultExt")
        DefaultExt = reader.Text(value);
    else if (name == "Options") {
        // The resource's set replaces the default options rather than adding to them.
        Options.clear();
        for (const AnsiString& option : reader.Set(value)) {
            // Must keep the order of TOpenOption, because the index found is cast to the option:
            // "ofFileMustExist" is at index 2.
            static constexpr std::string_view names[] = {"ofOverwritePrompt", "ofHideReadOnly",
                                                         "ofFileMustExist", "ofEnableSizing"};
            const auto* found = std::find(std::begin(names), std::end(names), option);
            if (found == std::end(names))
                reader.Fail("unknown option \"" + option + "\"");
            Options.insert(static_cast<TOpenOption>(found - std::begin(names)));
        }
    } else
        return TComponent::ReadProperty(name, value, reader);
    return true;
}
