#include "application.h"

#include "exceptions.h"
#include "messages.h"
#include "qtext.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <errno.h>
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
        programName_.assign(path, path + std::strlen(path) + 1);
        argv_[0] = programName_.data();
        qt_ = std::make_unique<GuardedApplication>(argc_, argv_);
    }
    QApplication::setWindowIcon(QIcon(":/icons/MAINICON"));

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
    const AnsiString text = ErrorBoxText(error.what());
    if (!QApplication::instance()) {
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    if (!parent && mainForm_ && mainForm_->Widget()->isVisible())
        parent = mainForm_->Widget();
    QMessageBox box(QMessageBox::Critical, FromSystem(title_), FromSystem(text), QMessageBox::Ok,
                    parent);
    if (!parent) // nothing on screen yet, as when start-up fails
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
    box.exec();
}
