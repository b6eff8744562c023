#pragma once

#include "classes.h"

#include <memory>
#include <set>
#include <vector>

// What the dialog does besides choosing a name.
enum class TOpenOption
{
    ofOverwritePrompt, // ask before an existing file is replaced
    ofHideReadOnly,    // no "open as read-only" check box (Qt's chooser never has one)
    ofFileMustExist,   // accept only names of files that exist
    ofEnableSizing     // a size grip
};
using TOpenOptions = std::set<TOpenOption>;

// One entry of a dialog's Filter: what the dialog lists and the patterns of its names.
struct FilterEntry
{
    AnsiString description;
    std::vector<AnsiString> patterns;
};
// The entries of "description|pattern|description|pattern...", a pattern being one or
// more split by ';'; a description without its pattern is left out.
std::vector<FilterEntry> FilterEntries(const AnsiString& filter);

// The system's file chooser. FileName is what the dialog opens with and, once the
// user confirms, the full path chosen (in the file system's encoding); Cancel leaves
// it as it was. Filter is "description|pattern|description|pattern...".
class TOpenDialog : public TComponent
{
public:
    explicit TOpenDialog(TComponent* Owner);
    ~TOpenDialog() override;

    SystemString FileName;
    AnsiString Filter;
    int FilterIndex = 1;
    TOpenOptions Options{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
    AnsiString Title;
    SystemString InitialDir;
    AnsiString DefaultExt;

    // Shows the dialog modally: true when the user confirms a name, false on Cancel.
    virtual bool Execute();

    bool ReadProperty(std::string_view name, const JsonValue& value, TReader& reader) override;
    // Where the system's dialog has one-time work, it does it ahead, once the window
    // that owns the dialog has been painted.
    void Loaded() override;

protected:
    enum class Purpose
    {
        Open,
        Save
    };
    bool Run(Purpose purpose);

private:
    // The one-time work the system's dialog does ahead (on Qt; Win32's has none).
    struct Preloader;
    std::unique_ptr<Preloader> preloader_;
    friend bool FileDialogPrepared(const TOpenDialog& dialog);
};

class TSaveDialog : public TOpenDialog
{
public:
    using TOpenDialog::TOpenDialog;

    bool Execute() override;
};
