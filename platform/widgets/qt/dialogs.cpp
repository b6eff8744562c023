#include "dialogs.h"

#include "exceptions.h"
#include "keptstyle.h"
#include "qtext.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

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

// The theme's icon, kept for the run by the application's style where it can.
QIcon ThemeIcon(const QString& name, const QIcon& fallback)
{
    const KeptIconsStyle* style = KeptIconsStyle::Current();
    return style ? style->ThemeIcon(name, fallback) : QIcon::fromTheme(name, fallback);
}

// Icons and types from a file's name alone. Qt's own provider reads a listed file to
// guess its type, and custom folder icons from files in the folders; a FIFO or a file
// such as /proc/kmsg would then block the program for good.
//
// The dialog asks for the icon and type of every entry it lists or completes, from the
// listing thread as well as its own, and both answers are costly in Qt: a type from a
// name matches every pattern of the MIME database, and a theme look-up tries every
// folder of every icon theme on the search path. So each suffix's type is found once per
// dialog, and each type's icon once per run. (Names of one suffix share its type: a pattern on the
// rest of a name, such as README*, is not told apart, which an icon need not be.)
class NameOnlyIcons : public QFileIconProvider
{
public:
    NameOnlyIcons() { setOptions(DontUseCustomDirectoryIcons); }

    QIcon icon(const QFileInfo& info) const override
    {
        const std::lock_guard lock(mutex_);
        if (info.isDir()) {
            if (folder_.isNull())
                folder_ = QFileIconProvider::icon(Folder);
            return folder_;
        }
        return TypeOf(info).icon;
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info);
        const std::lock_guard lock(mutex_);
        return TypeOf(info).comment;
    }

    using QFileIconProvider::icon;

private:
    struct Type
    {
        QIcon icon;
        QString comment;
    };

    // Under the lock.
    const Type& TypeOf(const QFileInfo& info) const
    {
        const QString name = info.fileName();
        const QString suffix = name.contains('.') ? info.completeSuffix() : name;
        auto found = bySuffix_.find(suffix);
        if (found == bySuffix_.end()) {
            const QMimeType mime =
                QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
            found = bySuffix_.emplace(suffix, &ByMime(mime)).first;
        }
        return *found->second;
    }

    const Type& ByMime(const QMimeType& mime) const
    {
        auto found = byMime_.find(mime.name());
        if (found == byMime_.end()) {
            QIcon icon = QFileIconProvider::icon(File);
            // An unknown type has no icon names; looking up an empty one finds nothing, at
            // the same cost.
            if (mime.isValid())
                for (const QString& name : {mime.genericIconName(), mime.iconName()})
                    if (!name.isEmpty())
                        icon = ThemeIcon(name, icon);
            found = byMime_.emplace(mime.name(), Type{icon, mime.comment()}).first;
        }
        return found->second;
    }

    mutable std::mutex mutex_;
    mutable QIcon folder_;
    mutable std::map<QString, Type> byMime_;
    mutable std::map<QString, const Type*> bySuffix_; // into byMime_, whose nodes stay put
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
    // As it closes, Qt's dialog writes its history, folder and view to Qt's settings file
    // of this user, and reads them back as it opens. The program keeps nothing past a
    // run, so those settings go where no file can be made (the folder is listed in the
    // dialog's memory for the run all the same).
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, "/dev/null");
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
