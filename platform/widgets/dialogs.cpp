#include "dialogs.h"

#include "formresource.h"
#include "qtext.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonValue>
#include <QLineEdit>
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

// Qt's dialog reads a name holding '"' as a list of quoted names, so a proposed name
// with quotes would come back as some other file: confirmed as it stands, it is taken
// as it stands.
class FileDialog : public QFileDialog
{
public:
    FileDialog(QWidget* parent, QString proposed)
        : QFileDialog(parent), proposed_(std::move(proposed))
    {}

    // The proposed name, confirmed unchanged, in the folder the dialog shows; or empty.
    QString TakenProposal() const
    {
        return tookProposal_ ? directory().absoluteFilePath(proposed_) : QString();
    }

protected:
    void accept() override
    {
        const auto* edit = findChild<QLineEdit*>("fileNameEdit");
        if (!proposed_.contains('"') || !edit || edit->text() != proposed_) {
            QFileDialog::accept();
            return;
        }
        tookProposal_ = true;
        QDialog::accept();
    }

private:
    QString proposed_;
    bool tookProposal_ = false;
};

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
    const QFileInfo current(FromSystem(FileName));
    FileDialog dialog(QApplication::activeWindow(), current.fileName());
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

    if (!InitialDir.empty())
        dialog.setDirectory(FromSystem(InitialDir));
    if (!FileName.empty()) {
        if (current.isAbsolute())
            dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }

    if (dialog.exec() != QDialog::Accepted)
        return false;
    QString chosen = dialog.TakenProposal();
    if (chosen.isEmpty() && !dialog.selectedFiles().isEmpty())
        chosen = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    if (chosen.isEmpty())
        return false;
    FileName = ToSystem(chosen);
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
