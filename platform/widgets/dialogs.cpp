#include "dialogs.h"

#include "formresource.h"
#include "qtext.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonValue>
#include <algorithm>

namespace {

// "description|pattern|..." becomes Qt's "description (pattern)", one per entry.
QStringList NameFilters(const AnsiString& filter)
{
    const QStringList parts = FromAnsi(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters += parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return filters;
}

} // namespace

bool TOpenDialog::Execute()
{
    return Run(false);
}

bool TSaveDialog::Execute()
{
    return Run(true);
}

bool TOpenDialog::Run(bool saving)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Options.contains(TOpenOption::ofFileMustExist) ? QFileDialog::ExistingFile
                                                                      : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite,
                     !Options.contains(TOpenOption::ofOverwritePrompt));
    dialog.setSizeGripEnabled(Options.contains(TOpenOption::ofEnableSizing));
    dialog.setDefaultSuffix(FromAnsi(DefaultExt));
    if (!Title.empty())
        dialog.setWindowTitle(FromAnsi(Title));

    const QStringList filters = NameFilters(Filter);
    dialog.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FilterIndex - 1]);

    const QString current = FromSystem(FileName);
    if (!InitialDir.empty())
        dialog.setDirectory(FromSystem(InitialDir));
    if (!current.isEmpty()) {
        const QFileInfo info(current);
        if (info.isAbsolute())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = ToSystem(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
    FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (FilterIndex == 0)
        FilterIndex = 1;
    return true;
}

bool TOpenDialog::ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader)
{
    if (name == "Filter")
        Filter = reader.Text(value);
    else if (name == "FilterIndex")
        FilterIndex = reader.Int(value);
    else if (name == "Title")
        Title = reader.Text(value);
    else if (name == "InitialDir")
        InitialDir = reader.FileName(value);
    else if (name == "DefaultExt")
        DefaultExt = reader.Text(value);
    else if (name == "Options") {
        Options.clear();
        for (const AnsiString& option : reader.Set(value)) {
            static constexpr std::string_view names[] = {"ofReadOnly",      "ofOverwritePrompt",
                                                         "ofHideReadOnly",  "ofNoChangeDir",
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
