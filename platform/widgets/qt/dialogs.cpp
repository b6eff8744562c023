#include "dialogs.h"

#include "formresource.h"
#include "qtext.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QJsonValue>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPointer>
#include <algorithm>
#include <memory>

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

// A dialog and its icons, which it asks as long as it lives. They go once the command
// that asked for the dialog is done: Qt's dialog writes its settings to the disk, with
// flushes, as it goes, and the command's own work (a save, say) need not wait for that.
class DialogLife : public QObject
{
public:
    DialogLife(QWidget* parent, QString proposed)
        : QObject(QCoreApplication::instance()), icons_(std::make_unique<NameOnlyIcons>()),
          dialog_(new FileDialog(parent, std::move(proposed)))
    {
        dialog_->setIconProvider(icons_.get());
    }
    ~DialogLife() override { delete dialog_.data(); } // (unless its window took it)
    DialogLife(const DialogLife&) = delete;
    DialogLife& operator=(const DialogLife&) = delete;

    FileDialog& Dialog() { return *dialog_; }

private:
    std::unique_ptr<NameOnlyIcons> icons_;
    QPointer<FileDialog> dialog_;
};

// Ends a DialogLife after the command.
struct DeleteLater
{
    void operator()(DialogLife* life) const { life->deleteLater(); }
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

bool TOpenDialog::Execute()
{
    return Run(Purpose::Open);
}

bool TSaveDialog::Execute()
{
    return Run(Purpose::Save);
}

bool TOpenDialog::Run(Purpose purpose)
{
    const QFileInfo current(FromSystem(FileName));
    const QString folder = current.isAbsolute() ? NearestFolder(current) : QString();
    const QString proposed =
        folder.isEmpty() ? current.fileName() : QDir(folder).relativeFilePath(current.filePath());
    // Over the window the user works in, not one that has just closed (a dialog Qt still
    // counts as active until the loop comes back).
    QWidget* parent = QApplication::activeWindow();
    if (parent && !parent->isVisible())
        parent = nullptr;
    const std::unique_ptr<DialogLife, DeleteLater> life(new DialogLife(parent, proposed));
    FileDialog& dialog = life->Dialog();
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
        InitialDir = reader.SystemText(value);
    else if (name == "DefaultExt")
        DefaultExt = reader.Text(value);
    else if (name == "Options") {
        Options.clear();
        for (const AnsiString& option : reader.Set(value)) {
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
