#include "startfile.h"

#include "dialogs.h"
#include "fileio.h"
#include "forms.h"
#include "memo.h"

#include <filesystem>

namespace {

template <class Component> Component* FirstOf(const TForm& form)
{
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* found = dynamic_cast<Component*>(form.Components(i)))
            return found;
    return nullptr;
}

// The form's open dialog: the first file dialog that does not save.
TOpenDialog* OpenDialogOf(const TForm& form)
{
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* dialog = dynamic_cast<TOpenDialog*>(form.Components(i));
            dialog && !dynamic_cast<TSaveDialog*>(dialog))
            return dialog;
    return nullptr;
}

// A name ending in a folder separator, which no file has: it is opened all the same, so
// that the system's refusal shows.
bool NamesAFolder(const SystemString& name)
{
#ifdef _WIN32
    if (name.ends_with('\\'))
        return true;
#endif
    return name.ends_with('/');
}

// The name made full by putting the current folder before it, its own text kept byte for
// byte: "x/." or "L/.." is the system's to read, never cleaned up here.
SystemString FullName(const SystemString& name)
{
    namespace fs = std::filesystem;
#ifdef _WIN32
    // UTF-8 both ways, whatever the system's code page.
    const fs::path given(std::u8string(name.begin(), name.end()));
#else
    const fs::path given(name);
#endif
    std::error_code error;
    const fs::path here = fs::current_path(error);
    if (given.is_absolute() || error)
        return name;
#ifdef _WIN32
    const std::u8string full = (here / given).u8string();
    return {full.begin(), full.end()};
#else
    return (here / given).string();
#endif
}

} // namespace

SystemString StartFileName(const std::vector<std::string>& arguments)
{
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        if (!argument.empty())
            return FullName(argument);
    }
    return {};
}

void OpenStartFile(TForm& form, const SystemString& fileName)
{
    TOpenDialog* dialog = OpenDialogOf(form);
    TMemo* memo = FirstOf<TMemo>(form);
    if (!dialog || !memo)
        return;
    dialog->FileName = fileName;
    if (FileExists(dialog->FileName) || NamesAFolder(dialog->FileName))
        memo->Lines->LoadFromFile(dialog->FileName);
}
