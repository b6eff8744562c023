#pragma once

#include "classes.h"

#include <memory>
#include <set>

// What the dialog does besides choosing a name. The system's chooser has no read-only
// check box, so ofHideReadOnly is how it always is; the form stores it all the same.
enum class TOpenOption
{
    ofOverwritePrompt, // ask before an existing file is replaced
    ofHideReadOnly,
    ofFileMustExist, // accept only names of files that exist
    ofEnableSizing   // a size grip
};
using TOpenOptions = std::set<TOpenOption>;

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
