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
            std::error_code error;
            const auto full = std::filesystem::absolute(argument, error);
            return error ? argument : full.lexically_normal().string();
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
    if (FileExists(dialog->FileName))
        memo->Lines->LoadFromFile(dialog->FileName);
}
