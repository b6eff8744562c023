#include "application.h"

#include "exceptions.h"
#include "iconscale.h"
#include "messages.h"
#include "qtext.h"
#include "startfile.h"

#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <errno.h>
#include <fstream>
#include <iterator>
#include <new>

namespace {

// The Qt application, with one more net: an exception that escapes an event still
// reaches the error box instead of ending the program.
class GuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            Application->HandleException();
            return false;
        }
    }
};

TApplication applicationObject;

// The program's arguments as the system passed them, so that the entry needs none.
std::vector<std::string> CommandLine(const char* programPath)
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find('\0', at), all.size());
        arguments.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    if (arguments.empty())
        arguments.push_back(programPath);
    return arguments;
}

// The program's icon at the sizes desktops show, so none is scaled from another.
QIcon ProgramIcon()
{
    const QImage picture(":/icons/MAINICON");
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(IconAtSize(picture, size)));
    return icon;
}

} // namespace

TApplication* const Application = &applicationObject;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication()
{
    DestroyComponents();
}

void TApplication::Initialize()
{
    // A file-size limit must end a write with an error, not end the program and the
    // text it holds.
    std::signal(SIGXFSZ, SIG_IGN);

    const char* path = program_invocation_name;
    const char* slash = std::strrchr(path, '/');
    title_ = ApplicationTitle(slash ? slash + 1 : path);

    if (!QApplication::instance()) {
        arguments_ = CommandLine(path);
        argv_.clear();
        for (std::string& argument : arguments_)
            argv_.push_back(argument.data());
        argv_.push_back(nullptr);
        argc_ = static_cast<int>(arguments_.size());
        qt_ = std::make_unique<GuardedApplication>(argc_, argv_.data());
        // A program that ends through exit() while Qt runs (Qt does, when the display
        // goes away) frees its forms and Qt here, before the exit handlers that Qt
        // itself registered took what they still use.
        std::atexit([] { Application->Finalize(); });
        // Qt took its own options; what it left is the program's.
        startFile_ = StartFileName({argv_.begin(), argv_.begin() + argc_});
    }
    // The desktop entry's name: the Wayland app id, which finds its icon and name.
    QGuiApplication::setDesktopFileName("org.ovrestal.Ovrestal");
    QApplication::setWindowIcon(ProgramIcon());

    // Qt's own dialogs speak the system's language, as the system's dialogs would.
    qtTranslator_ = std::make_unique<QTranslator>();
    if (qtTranslator_->load(QLocale::system(), "qtbase", "_",
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTranslator_.get());
}

int TApplication::Run()
{
    int status = 1;
    if (!failed_ && mainForm_) {
        mainForm_->Show();
        if (!startFile_.empty()) {
            // Once the loop runs, so that an error shows over the window.
            QTimer::singleShot(0, QApplication::instance(), [this] {
                Dispatch([this] {
                    if (mainForm_)
                        OpenStartFile(*mainForm_, startFile_);
                });
            });
        }
        status = QApplication::exec();
    }
    Finalize();
    return status;
}

void TApplication::ComponentRemoved(TComponent* component)
{
    if (component == mainForm_)
        mainForm_ = nullptr;
}

void TApplication::Finalize()
{
    // What waits to be freed once the loop comes back (a dialog just closed, say) goes
    // while Qt is whole.
    if (qt_)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DestroyComponents();
    mainForm_ = nullptr;
    qtTranslator_.reset();
    qt_.reset();
}

void TApplication::HandleException() noexcept
{
    try {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            ShowException(Exception("Out of memory"));
        } catch (const std::exception& error) {
            ShowException(error);
        } catch (...) {
            ShowException(Exception("Unknown error"));
        }
    } catch (...) {
        // Nothing more can be said; the program goes on.
    }
}

void TApplication::ShowException(const std::exception& error)
{
    const SystemString text = ErrorBoxText(error.what());
    if (!QApplication::instance()) {
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
        return;
    }
    // Not over a window that has just closed (a dialog Qt still counts as active).
    QWidget* parent = QApplication::activeWindow();
    if (parent && !parent->isVisible())
        parent = nullptr;
    if (!parent && mainForm_ && mainForm_->Widget()->isVisible())
        parent = mainForm_->Widget();
    QMessageBox box(QMessageBox::Critical, FromSystem(title_), FromSystem(text), QMessageBox::Ok,
                    parent);
    if (!parent) // nothing on screen yet, as when start-up fails
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
    box.exec();
}
