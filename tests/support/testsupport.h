#pragma once

#include "Unit1.h"
#include "application.h"
#include "qtpeer.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonObject>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// A home of this run's own (HOME, and XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_DATA_HOME in
// it): nothing a test does reaches the user's (the program's copies of old text go to the
// cache), and a test can see that the program writes nothing to its configuration.
class PrivateHome
{
public:
    PrivateHome()
    {
        const QByteArray home = QFile::encodeName(dir_.path());
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        QDir(dir_.path()).mkdir(".config");
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    QTemporaryDir dir_;
};

// A line on the standard output every 20 s while the suite runs, naming the test at work,
// so that a long test is never minutes of silence.
class ProgressLines
{
public:
    ProgressLines();

private:
    std::jthread ticker_;
};

// Runs a Qt Test class on the program's own application object, as the program does.
#define OVRESTAL_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        const PrivateHome home;                                                                    \
        const ProgressLines progress;                                                              \
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty()                            \
                                       ? QByteArray("offscreen")                                   \
                                       : qgetenv("QT_QPA_PLATFORM"));                              \
        Application->Initialize();                                                                 \
        QApplication::setQuitOnLastWindowClosed(false); /* many windows close in one run */        \
        int status = 0;                                                                            \
        {                                                                                          \
            TestClass test;                                                                        \
            status = QTest::qExec(&test, argc, argv);                                              \
        }                                                                                          \
        Application->Finalize();                                                                   \
        return status;                                                                             \
    }

// The program's window, built from its resource and shown, freed at the end of a test.
class ShownForm
{
public:
    ShownForm();
    ~ShownForm();
    ShownForm(const ShownForm&) = delete;
    ShownForm& operator=(const ShownForm&) = delete;

    TForm1* operator->() const { return Form1; }
    QWidget* Window() const { return WidgetOf(Form1); }
};

// Answers the modal windows a command opens, in order: each step runs once a modal
// window appears that no earlier step has handled. Steps that never ran are a failure
// of the test (see Done()).
class ModalScript
{
public:
    using Step = std::function<void(QWidget*)>;

    ModalScript& Then(Step step);
    // True when every step ran.
    bool Done() const { return next_ == steps_.size(); }

    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

private:
    void Poll();

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QPointer<QWidget> handled_;
    QTimer timer_;
};

// What a file dialog showed before it was answered.
struct FileDialogSeen
{
    QFileDialog::AcceptMode acceptMode{};
    QFileDialog::FileMode fileMode{};
    QStringList nameFilters;
    QString selectedNameFilter;
    QString typedName; // the name box as the dialog opened
    QString directory;
    QString defaultSuffix;
    bool confirmOverwrite = true;
    bool sizeGrip = false;
    QString title;
};

// What an error box showed before its OK was pressed.
struct MessageBoxSeen
{
    QString title;
    QString text;
    QMessageBox::Icon icon{};
    QStringList buttons;
};

// Steps for ModalScript. AcceptFileDialog types the name into the name box and confirms
// it, as a user does; `afterwards` runs once the dialog has closed, before its command
// goes on.
ModalScript::Step AcceptFileDialog(const QString& path, FileDialogSeen* seen = nullptr,
                                   std::function<void()> afterwards = {});
ModalScript::Step CancelFileDialog(FileDialogSeen* seen = nullptr);
ModalScript::Step PressOk(MessageBoxSeen* seen);

// A drag from another program arriving over `target`, dropped at its centre, as Qt hands
// one to the widget under the mouse; then the events the drop posted.
bool DropOn(QWidget* target, const QMimeData& data);
// What a file manager's drag carries: the files' addresses, and their paths as text.
std::unique_ptr<QMimeData> FileDrag(const QStringList& paths);

// Clicks a button with the mouse, as a user does.
void Click(TControl* control);

// What one run of a command showed.
struct CommandOutcome
{
    bool dialogShown = false;
    bool boxShown = false;
    MessageBoxSeen box;
};

// Clicks `button` and answers its file dialog with `answer`; a window that follows is
// recorded and closed (an error box with its OK).
CommandOutcome RunCommand(TControl* button, const ModalScript::Step& answer);

inline const QString CompletedText = "Преобразования завершены!";

// What the window's resource stores (the program's own copy of TFORM1), which the tests
// expect the user to see: the properties of a component, or of the form for an empty
// name; a place (Left, Top, Width, Height); a text property.
QJsonObject StoredProperties(const QString& component = {});
QRect StoredPlace(const QString& component = {});
QString StoredText(const QString& component, const QString& property);
// Each component's name and class, in the resource's order.
QList<std::pair<QString, QString>> StoredComponents();
// The controls that take the focus, in their stored tab order.
QStringList StoredTabOrder();
// The label's stored text, which the window shows at start.
QString PromptText();
// A dialog's stored filter as Qt's dialog lists it: "description (pattern pattern)".
QStringList StoredNameFilters(const QString& dialog);

// Waits until the window's file dialogs have done ahead what their first execution
// would do once.
bool DialogsPrepared();

// What the user sees of the program's state.
QByteArray EditorText();
// The editor's text as a screen reader reads it: each CR LF is one line break.
QString ShownText();
QString LabelText();
QString LastOpened();
// The start of the row the editor shows at the top of its screen: the row under its
// top left corner.
std::size_t FirstRowShown(const MemoEditor& editor);

// Compares an error box with `message` (its %1, where it has one, the path) and with
// what every error box shows: the critical icon, OK alone and the program's title.
void CompareErrorBox(const MessageBoxSeen& box, const QString& message, const QString& path = {});
#define COMPARE_ERROR_BOX(box, ...)                                                                \
    do {                                                                                           \
        CompareErrorBox(box, __VA_ARGS__);                                                         \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)
