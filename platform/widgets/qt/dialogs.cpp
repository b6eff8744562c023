#include "dialogs.h"

#include "exceptions.h"
#include "qtext.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMimeDatabase>
#include <algorithm>
#include <cerrno>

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

// Icons and types from a file's name alone. Qt's own provider reads a listed file to
// guess its type, and custom folder icons from files in the folders; a FIFO or a file
// such as /proc/kmsg would then block the program for good.
class NameOnlyIcons : public QFileIconProvider
{
public:
    NameOnlyIcons() { setOptions(DontUseCustomDirectoryIcons); }

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(Folder);
        const QMimeType type = MimeType(info);
        return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(),
                                                                  QFileIconProvider::icon(File)));
    }

    QString type(const QFileInfo& info) const override
    {
        return info.isDir() ? QFileIconProvider::type(info) : MimeType(info).comment();
    }

    using QFileIconProvider::icon;

private:
    static QMimeType MimeType(const QFileInfo& info)
    {
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
};

// The nearest folder of the path that exists, so that a name in a folder that has gone
// is still proposed whole (the rest of the path in the name box) and never taken for
// a name in some other folder.
QString NearestFolder(const QFileInfo& file)
{
    QString folder = file.absolutePath();
    while (!QFileInfo(folder).isDir() && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

} // namespace

bool TOpenDialog::Run(Purpose purpose)
{
    const QFileInfo current(FromSystem(FileName));
    const QString folder = current.isAbsolute() ? NearestFolder(current) : QString();
    const QString proposed =
        folder.isEmpty() ? current.fileName() : QDir(folder).relativeFilePath(current.filePath());
    NameOnlyIcons icons; // outlives the dialog, whose model asks it
    FileDialog dialog(QApplication::activeWindow(), proposed);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(purpose == Purpose::Save ? QFileDialog::AcceptSave
                                                  : QFileDialog::AcceptOpen);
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
        if (!folder.isEmpty())
            dialog.setDirectory(folder);
        dialog.selectFile(proposed);
    }

    if (dialog.exec() != QDialog::Accepted)
        return false;
    QString chosen = dialog.TakenProposal();
    if (chosen.isEmpty() && !dialog.selectedFiles().isEmpty())
        chosen = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    if (chosen.isEmpty())
        return false;
    // Qt holds names as text, so bytes that are not UTF-8 come back changed. The
    // proposal taken as shown keeps its bytes; any other such name is refused, never
    // read or written under another name.
    const bool proposalKept = chosen == current.absoluteFilePath() && !FileName.empty() &&
                              ToSystem(FromSystem(FileName)) != FileName;
    if (!proposalKept) {
        const SystemString name = ToSystem(chosen);
        if (chosen.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(chosen) &&
            !QFileInfo(chosen).isSymLink()) {
            if (purpose == Purpose::Save)
                throw EFCreateError(name, EILSEQ);
            throw EFOpenError(name, EILSEQ);
        }
        FileName = name;
    }
    FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (FilterIndex == 0)
        FilterIndex = 1;
    return true;
}
