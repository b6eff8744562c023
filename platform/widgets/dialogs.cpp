/*
 * Fills a file dialog's fields from the form resource and starts it. Opening and saving share one
 * Run and differ only in the purpose they pass.
 */
#include "dialogs.h"

#include "formresource.h"

#include <algorithm>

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
        // The listed options replace the defaults instead of joining them, so an empty list leaves
        // none set.
        Options.clear();
        for (const AnsiString& option : reader.Set(value)) {
            // The names must keep the order of TOpenOption, since the position becomes the value:
            // "ofFileMustExist" is found at 2.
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
