#include "dialogs.h"

#include "exceptions.h"
#include "keptstyle.h"
#include "qtext.h"
#include "qtpeer.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

// Each entry becomes Qt's "description (pattern pattern...)".
QStringList NameFilters(const AnsiString& filter)
{
    QStringList filters;
    for (const FilterEntry& entry : FilterEntries(filter)) {
        QStringList patterns;
        for (const AnsiString& pattern : entry.patterns)
            patterns += FromAnsi(pattern);
        filters += FromAnsi(entry.description) + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

// True for a name whose text Qt would clean up otherwise than the kernel reads it: a ".."
// step (after a symbolic link it leads where the link leads, not back up the text), a "."
// step or a final '/' (after a file, the kernel answers "Not a directory"), a doubled '/'.
bool KernelReadsOtherwise(const QString& name)
{
    return QDir::cleanPath(name) != name;
}

bool IsFolder(const QString& name)
{
    struct stat status = {};
    return ::stat(ToSystem(name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The name the dialog takes as it stands, where Qt's own reading of it would lead to some
// other file: the proposal confirmed unchanged (a '"' in it, say, which Qt reads as a list
// of quoted names), and a name the kernel reads otherwise than Qt's clean-up; either, that
// is not a folder to go into. A relative one is in the folder the dialog shows.
class FileDialog : public QFileDialog
{
public:
    FileDialog(QWidget* parent, QString proposed)
        : QFileDialog(parent), proposed_(std::move(proposed))
    {}

    // The name taken as it stands, full; or empty.
    QString Taken() const { return taken_; }

protected:
    void accept() override
    {
        const auto* edit = findChild<QLineEdit*>("fileNameEdit");
        const QString typed = edit ? edit->text() : QString();
        const QString full =
            QFileInfo(typed).isAbsolute() ? typed : directory().absolutePath() + '/' + typed;
        // Where only names of files that exist are taken, Qt's own check has the others.
        const bool mayTake = fileMode() != ExistingFile || QFileInfo(full).isFile();
        if (edit && !typed.isEmpty() && (typed == proposed_ || KernelReadsOtherwise(typed)) &&
            !IsFolder(full) && mayTake) {
            taken_ = full;
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    QString proposed_;
    QString taken_;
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

    // Looks up the type and icon of a file of this name ahead, as if it were listed.
    void Prepare(const QString& name) const
    {
        const std::lock_guard lock(mutex_);
        TypeOf(QFileInfo(name));
    }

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

// What the dialog opens with, from the component's FileName: the folder shown (empty:
// Qt's own choice) and the rest of the name, in the name box.
struct Proposal
{
    QFileInfo current;
    QString folder;
    QString proposed;
};

// The name box holds the rest of the name after the folder, as its own text, so that
// what is confirmed unchanged is the name itself: never Qt's clean-up of it (x/. read as
// x), nor a step of it the kernel cannot go into. The folder is the nearest one the name
// leads through that exists, so that a name in a folder that has gone is still proposed
// whole; where Qt would read its text otherwise, it is shown as the kernel finds it.
Proposal ProposalOf(const TOpenDialog& component)
{
    Proposal proposal;
    const QString name = FromSystem(component.FileName);
    proposal.current = QFileInfo(name);
    proposal.proposed = name;
    if (!proposal.current.isAbsolute())
        return proposal;
    // The last step that names something: what follows it stays with it.
    qsizetype end = name.size();
    QString step;
    do {
        const qsizetype slash = name.lastIndexOf('/', end - 1);
        step = name.mid(slash + 1, end - slash - 1);
        end = slash;
    } while (end > 0 && (step.isEmpty() || step == "." || step == ".."));
    for (qsizetype slash = end; slash >= 0; slash = slash ? name.lastIndexOf('/', slash - 1) : -1) {
        const QString folder = slash ? name.left(slash) : QString("/");
        if (!IsFolder(folder))
            continue;
        proposal.proposed = name.mid(slash + 1);
        proposal.folder = folder;
        if (KernelReadsOtherwise(folder)) {
            char* found = ::realpath(ToSystem(folder).c_str(), nullptr);
            proposal.folder = found ? FromSystem(found) : QString();
            std::free(found);
        }
        break;
    }
    if (proposal.folder.isEmpty())
        proposal.proposed = name;
    return proposal;
}

// The dialog with its icon provider, which outlives it (the dialog's model asks it).
struct MadeDialog
{
    MadeDialog(QWidget* parent, const QString& proposed) : dialog(parent, proposed)
    {
        dialog.setIconProvider(&icons);
    }

    NameOnlyIcons icons;
    FileDialog dialog;
    QStringList filters;
};

// The dialog as the component's settings ask for it, ready to be shown.
std::unique_ptr<MadeDialog> MakeDialog(const TOpenDialog& component, bool save,
                                       const Proposal& proposal)
{
    // As it closes, Qt's dialog writes its history, folder and view to Qt's settings file
    // of this user, and reads them back as it opens. The program keeps nothing past a
    // run, so those settings go where no file can be made (the folder is listed in the
    // dialog's memory for the run all the same).
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, "/dev/null");
    auto made = std::make_unique<MadeDialog>(QApplication::activeWindow(), proposal.proposed);
    FileDialog& dialog = made->dialog;
    const TOpenOptions& options = component.Options;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(options.contains(TOpenOption::ofFileMustExist) ? QFileDialog::ExistingFile
                                                                      : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite,
                     !options.contains(TOpenOption::ofOverwritePrompt));
    dialog.setSizeGripEnabled(options.contains(TOpenOption::ofEnableSizing));
    dialog.setDefaultSuffix(FromAnsi(component.DefaultExt));
    if (!component.Title.empty())
        dialog.setWindowTitle(FromAnsi(component.Title));

    made->filters = NameFilters(component.Filter);
    dialog.setNameFilters(made->filters);
    const int index = component.FilterIndex;
    if (index >= 1 && index <= made->filters.size())
        dialog.selectNameFilter(made->filters[index - 1]);

    if (!component.InitialDir.empty())
        dialog.setDirectory(FromSystem(component.InitialDir));
    if (!component.FileName.empty()) {
        if (!proposal.folder.isEmpty())
            dialog.setDirectory(proposal.folder);
        // Into the name box as it stands: Qt's selectFile() would look the name up in its
        // list, relative to the program's working folder, and put the entry found there.
        if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(proposal.proposed);
        else
            dialog.selectFile(proposal.proposed);
    }
    return made;
}

// A file name of each pattern of the filter: the types the dialog lists.
QStringList NamesOfPatterns(const AnsiString& filter)
{
    QStringList names;
    for (const FilterEntry& entry : FilterEntries(filter))
        for (const AnsiString& pattern : entry.patterns)
            names += FromAnsi(pattern).replace('*', 'x').replace('?', 'x');
    return names;
}

} // namespace

// The first dialog of a run pays for what Qt and the icon theme do once: the style's
// icons and the theme's icons of the listed types looked up (with many icon folders and
// no icon cache, each look-up tries them all), the MIME database read, Qt's dialog
// classes and fonts set up. Once the owner's window has painted its first frame, this
// is done here ahead, one small step at a time, so that input between the steps never
// waits long; the user's first click finds it done.
struct TOpenDialog::Preloader : QObject
{
    Preloader(TOpenDialog& component, QWidget* window) : component_(component), window_(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &Preloader::Step);
    }

    // Nothing is left to do ahead.
    bool Prepared() const { return planned_ && next_ == steps_.size(); }

    // The dialog is wanted now: what it needs it does itself.
    void Stop()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        timer_.stop();
        steps_.clear();
        next_ = 0;
        planned_ = true;
        made_.reset();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            QCoreApplication::instance()->removeEventFilter(this);
            Plan();
            // The first frame's own events (its end on the screen, the window manager's
            // answers) go first.
            timer_.start(SettleMs);
        }
        return false;
    }

private:
    static constexpr int SettleMs = 50;
    static constexpr int RetryMs = 10;

    void Plan()
    {
        const bool save = dynamic_cast<const TSaveDialog*>(&component_) != nullptr;
        for (const QString& name : NamesOfPatterns(component_.Filter))
            steps_.push_back([name] {
                NameOnlyIcons().Prepare(name);
                return true;
            });
        // The style's icons that Qt's dialog shows.
        for (QStyle::StandardPixmap icon :
             {QStyle::SP_DirIcon, QStyle::SP_FileIcon, QStyle::SP_ComputerIcon,
              QStyle::SP_DriveHDIcon, QStyle::SP_DirHomeIcon, QStyle::SP_ArrowBack,
              QStyle::SP_ArrowForward, QStyle::SP_FileDialogToParent,
              QStyle::SP_FileDialogNewFolder, QStyle::SP_FileDialogListView,
              QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogOkButton,
              QStyle::SP_DialogCancelButton, QStyle::SP_DialogOpenButton,
              QStyle::SP_DialogSaveButton})
            steps_.push_back([icon] {
                QApplication::style()->standardIcon(icon);
                return true;
            });
        // Qt's dialog itself, made as it would be now (which lays it out), never shown.
        steps_.push_back([this, save] {
            made_ = MakeDialog(component_, save, ProposalOf(component_));
            listed_ = false;
            auto* model = made_->dialog.findChild<QFileSystemModel*>();
            if (!model) { // a dialog of the desktop's: nothing is listed here
                listed_ = true;
                return true;
            }
            connect(model, &QFileSystemModel::directoryLoaded, this,
                    [this, model](const QString& folder) {
                        listed_ = listed_ || folder == model->rootPath();
                    });
            return true;
        });
        // Freed once its folder is listed. Freeing it waits for its listing thread to
        // end: an idle one ends as soon as it runs, one amid a folder only after the
        // file at hand, which a slow or hung disk would make the program wait for. Until
        // then it is kept, and would go with the component.
        steps_.push_back([this] {
            if (!listed_)
                return false;
            made_.reset();
            return true;
        });
        planned_ = true;
    }

    void Step()
    {
        // A dialog or a box is up: the user is at work in it, and the dialog made ahead
        // would change the folder Qt's next dialog opens on. Later.
        if (QApplication::activeModalWidget()) {
            timer_.start(SettleMs);
            return;
        }
        // A step that is not done yet is tried again a little later.
        const bool done = next_ < steps_.size() && steps_[next_]();
        if (done)
            ++next_;
        if (next_ < steps_.size())
            timer_.start(done ? 0 : RetryMs);
    }

    TOpenDialog& component_;
    QWidget* window_;
    QTimer timer_;
    std::vector<std::function<bool()>> steps_; // each true once done
    std::size_t next_ = 0;
    bool planned_ = false;
    std::unique_ptr<MadeDialog> made_; // between the steps that make and free it
    bool listed_ = false;              // its folder
};

TOpenDialog::TOpenDialog(TComponent* Owner) : TComponent(Owner) {}

TOpenDialog::~TOpenDialog() = default;

void TOpenDialog::Loaded()
{
    TComponent::Loaded();
    if (const auto* owner = dynamic_cast<const TControl*>(Owner()); owner && WidgetOf(owner))
        preloader_ = std::make_unique<Preloader>(*this, WidgetOf(owner)->window());
}

bool FileDialogPrepared(const TOpenDialog& dialog)
{
    return !dialog.preloader_ || dialog.preloader_->Prepared();
}

bool TOpenDialog::Run(Purpose purpose)
{
    if (preloader_)
        preloader_->Stop();
    const Proposal proposal = ProposalOf(*this);
    const auto made = MakeDialog(*this, purpose == Purpose::Save, proposal);
    FileDialog& dialog = made->dialog;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QString chosen = dialog.Taken();
    if (chosen.isEmpty() && !dialog.selectedFiles().isEmpty())
        chosen = QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
    if (chosen.isEmpty())
        return false;
    // No file has a name ending in '/': the open is refused as the kernel refuses it, as
    // the open of any file the name leads to is (the save's own writing refuses it too).
    if (purpose == Purpose::Open && chosen.endsWith('/')) {
        struct stat status = {};
        FileName = ToSystem(chosen);
        throw EFOpenError(FileName, ::stat(FileName.c_str(), &status) != 0 ? errno : EISDIR);
    }
    // Qt holds names as text, so bytes that are not UTF-8 come back changed. The
    // proposal taken as shown keeps its bytes; any other such name is refused, never
    // read or written under another name.
    const bool proposalKept = chosen == proposal.current.absoluteFilePath() && !FileName.empty() &&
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
    FilterIndex = static_cast<int>(made->filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (FilterIndex == 0)
        FilterIndex = 1;
    return true;
}
