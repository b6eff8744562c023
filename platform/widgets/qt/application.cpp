#include "application.h"

#include "commandline.h"
#include "exceptions.h"
#include "images.h"
#include "keptstyle.h"
#include "messages.h"
#include "qtext.h"
#include "qtpeer.h"
#include "runtimefolder.h"
#include "sessionbus.h"
#include "startfile.h"
#include "startmessages.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <errno.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The program's icon at the sizes desktops show, so none is scaled from another: each
// made from the one picture when the program was built.
QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(
            ReadImage(":/icons/MAINICON/" + QString::number(size) + ".png", "PNG")));
    return icon;
}

} // namespace

TApplication* const Application = &applicationObject;

struct TApplication::SystemSide
{
    std::optional<QtRuntimeFolder> runtimeFolder; // outlives Qt
    std::unique_ptr<QApplication> qt;
    std::unique_ptr<QTranslator> qtTranslator;
    // The command line, which Qt keeps using: it takes its own options out of argv.
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    int argc = 0;
};

TApplication::TApplication() : TComponent(nullptr), system_(std::make_unique<SystemSide>()) {}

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
        system_->arguments = CommandLine(path);
        // --help, --version and an unknown option are answered before Qt starts: no
        // window, no display needed.
        if (const CommandLineRequest request = RequestOf(system_->arguments);
            request.kind == CommandLineRequest::Unknown) {
            std::fputs(UnknownOptionText(title_, request.option).c_str(), stderr);
            std::exit(2);
        } else if (request.kind != CommandLineRequest::Run) {
            const std::string text =
                request.kind == CommandLineRequest::Help ? UsageText(title_) : VersionText(title_);
            std::fputs(text.c_str(), stdout);
            std::exit(std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE);
        }
        system_->argv.clear();
        for (std::string& argument : system_->arguments)
            system_->argv.push_back(argument.data());
        system_->argv.push_back(nullptr);
        system_->argc = static_cast<int>(system_->arguments.size());
        StartNoSessionBus();
        system_->runtimeFolder.emplace();
        {
            const StartMessages messages(title_);
            system_->qt = std::make_unique<GuardedApplication>(system_->argc, system_->argv.data());
        }
        // A program that ends through exit() while Qt runs (Qt does, when the display
        // goes away) frees its forms and Qt here, before the exit handlers that Qt
        // itself registered took what they still use.
        std::atexit([] { Application->Finalize(); });
        // Qt took its own options; what it left is the program's.
        startFile_ = StartFileName({system_->argv.begin(), system_->argv.begin() + system_->argc});
    }
    if (!dynamic_cast<KeptIconsStyle*>(QApplication::style()))
        QApplication::setStyle(
            new KeptIconsStyle(QStyleFactory::create(QApplication::style()->name())));
    // The desktop entry's name: the Wayland app id, which finds its icon and name.
    QGuiApplication::setDesktopFileName("org.ovrestal.Ovrestal");
    QApplication::setWindowIcon(ProgramIcon());

    // Qt's own dialogs speak the system's language, as the system's dialogs would.
    system_->qtTranslator = std::make_unique<QTranslator>();
    if (system_->qtTranslator->load(QLocale::system(), "qtbase", "_",
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(system_->qtTranslator.get());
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

void TApplication::Finalize()
{
    DestroyComponents();
    mainForm_ = nullptr;
    system_->qtTranslator.reset();
    system_->qt.reset();
    system_->runtimeFolder.reset();
}

void TApplication::ShowException(const std::exception& error)
{
    const SystemString text = ErrorBoxText(error.what());
    if (!QApplication::instance()) {
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    if (!parent && mainForm_ && WidgetOf(mainForm_)->isVisible())
        parent = WidgetOf(mainForm_);
    QMessageBox box(QMessageBox::Critical, FromSystem(title_), FromSystem(text), QMessageBox::Ok,
                    parent);
    if (!parent) // nothing on screen yet, as when start-up fails
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
    box.exec();
}
