#include "dialogs.h"

#include "application.h"
#include "forms.h"
#include "win32peer.h"

#include <commdlg.h>

#include <vector>

namespace {

// Each entry becomes the system's "description\0pattern;pattern\0", the whole ending in
// one more \0; empty for no entry.
std::wstring SystemFilter(const AnsiString& filter)
{
    std::wstring result;
    for (const FilterEntry& entry : FilterEntries(filter)) {
        AnsiString patterns;
        for (const AnsiString& pattern : entry.patterns)
            patterns += (patterns.empty() ? "" : ";") + pattern;
        result += WideFromAnsi(entry.description) + L'\0' + WideFromAnsi(patterns) + L'\0';
    }
    if (!result.empty())
        result += L'\0';
    return result;
}

} // namespace

// The system's dialog keeps nothing and has nothing to do ahead.
struct TOpenDialog::Preloader
{};

TOpenDialog::TOpenDialog(TComponent* Owner) : TComponent(Owner) {}

TOpenDialog::~TOpenDialog() = default;

void TOpenDialog::Loaded() {}

bool TOpenDialog::Run(Purpose purpose)
{
    // The name the dialog yields is a full path within the old limit; a longer one is a
    // failure of the dialog, which counts as Cancel.
    std::vector<wchar_t> name(MAX_PATH, L'\0');
    const std::wstring proposed = WideFromUtf8(FileName);
    if (proposed.size() < name.size())
        std::copy(proposed.begin(), proposed.end(), name.begin());
    const std::wstring filter = SystemFilter(Filter);
    const std::wstring title = WideFromAnsi(Title);
    const std::wstring folder = WideFromUtf8(InitialDir);
    const std::wstring extension = WideFromAnsi(DefaultExt);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    TForm* owner = Application->MainForm();
    dialog.hwndOwner = owner ? WindowOf(owner) : nullptr;
    dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(FilterIndex);
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // The working folder left as it was.
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (Options.contains(TOpenOption::ofHideReadOnly))
        dialog.Flags |= OFN_HIDEREADONLY;
    if (Options.contains(TOpenOption::ofEnableSizing))
        dialog.Flags |= OFN_ENABLESIZING;
    if (Options.contains(TOpenOption::ofFileMustExist))
        dialog.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (Options.contains(TOpenOption::ofOverwritePrompt))
        dialog.Flags |= OFN_OVERWRITEPROMPT;

    const BOOL confirmed =
        purpose == Purpose::Save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!confirmed)
        return false;
    FileName = Utf8FromWide(name.data());
    FilterIndex = dialog.nFilterIndex ? static_cast<int>(dialog.nFilterIndex) : 1;
    return true;
}
