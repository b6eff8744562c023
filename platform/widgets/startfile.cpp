#include "startfile.h"

#include "dialogs.h"
#include "fileio.h"
#include "forms.h"
#include "memo.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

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

// The name without its "." steps and doubled slashes, which change nothing of what it
// names. Its ".." steps stay: after a symbolic link, ".." leads where the link leads,
// not back up the name's text.
std::string WithoutDotSteps(const std::string& name)
{
    std::string result = name.starts_with('/') ? "/" : "";
    for (std::size_t at = 0; at <= name.size();) {
        const std::size_t end = std::min(name.find('/', at), name.size());
        const std::string_view step(name.data() + at, end - at);
        if (!step.empty() && step != ".") {
            if (!result.empty() && !result.ends_with('/'))
                result += '/';
            result += step;
        }
        at = end + 1;
    }
    // A name ending in "/" (or "/.") names a folder, and says so still.
    if ((name.ends_with('/') || name.ends_with("/.")) && !result.ends_with('/'))
        result += '/';
    return result;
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
        if (!argument.empty()) {
            // Made full by putting the current folder before it, as the kernel reads it.
            std::error_code error;
            const std::filesystem::path here = std::filesystem::current_path(error);
            if (std::filesystem::path(argument).is_absolute() || error)
                return WithoutDotSteps(argument);
            return WithoutDotSteps(here.string() + '/' + argument);
        }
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
