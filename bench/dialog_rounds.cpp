// The program's window driven through its two file dialogs as a user does: "Открыть
// Daxo", then "Изменить данные". Each dialog opens on LISTED (so it lists LISTED's
// folder), gets a full path typed into its name box keystroke by keystroke and takes it
// with Return. Prints the milliseconds from the window's showing until the dialogs had
// done their one-time work ahead ("prepared"), then, per dialog, the milliseconds from
// the click until the dialog was shown, its folder listed, the path typed, the name
// accepted, and the command done (the file read, or written and on disk).
//
//   dialog_rounds LISTED ROWS OPEN_PATH SAVE_PATH
#include "Unit1.h"
#include "application.h"
#include "benchprocess.h"
#include "benchutil.h"
#include "qtpeer.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <sys/stat.h>

namespace {

struct Round
{
    double shown = -1, listed = -1, typed = -1, accepted = -1, done = -1;
};

// Clicks the button and answers the dialog it opens; the times count from the click.
Round Drive(TButton* button, const QString& typed, int rows)
{
    Round round;
    const double start = bench::NowMs();
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
            return;
        if (round.shown < 0) {
            round.shown = bench::NowMs() - start;
            QObject::connect(dialog, &QDialog::accepted,
                             [&] { round.accepted = bench::NowMs() - start; });
        }
        // Listed: every file in the list, and the proposed one selected in it (until then
        // the dialog may still put the proposed name back into the name box). The keys
        // wait for the name box to have the focus, as a user's keys reach it only then:
        // typed into it before, they would leave the proposed file selected in the list,
        // and the dialog takes a selected file over a typed name.
        auto* list = dialog->findChild<QListView*>("listView");
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!list || list->model()->rowCount(list->rootIndex()) < rows ||
            !list->selectionModel()->hasSelection() || !edit || !edit->hasFocus())
            return;
        round.listed = bench::NowMs() - start;
        poll.stop();
        edit->selectAll();
        // Cleared first, as a user clears it: keys typed over the selected proposal at
        // once can meet the dialog putting the proposal back.
        QTest::keyClick(edit, Qt::Key_Delete);
        QCoreApplication::processEvents();
        QTest::keyClicks(edit, typed);
        round.typed = bench::NowMs() - start;
        QTest::keyClick(edit, Qt::Key_Return);
    });
    poll.start();
    QTest::mouseClick(WidgetOf(button), Qt::LeftButton);
    round.done = bench::NowMs() - start;
    return round;
}

// Runs the event loop until `done` holds, or for 10 s at most.
bool RunUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

void Print(const char* name, const Round& round)
{
    std::printf("%s %.3f %.3f %.3f %.3f %.3f\n", name, round.shown, round.listed, round.typed,
                round.accepted, round.done);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> own = bench::OwnArguments(argc, argv);
    if (own.size() != 4)
        return 2;
    const SystemString listed = own[0];
    const int rows = std::atoi(own[1].c_str());
    const std::string& openPath = own[2];
    const std::string& savePath = own[3];
    Application->Initialize();
    Application->CreateForm(Form1);
    if (!Form1)
        return 1;
    int status = 1;
    QTimer::singleShot(0, [&] {
        // A user's first click comes once the window has been shown for a while, and
        // the dialogs do their one-time work ahead in that while: the clicks wait for it,
        // the program's own loop running as it does while the user looks.
        const bool exposed = QTest::qWaitForWindowExposed(WidgetOf(Form1));
        const double shown = bench::NowMs();
        const bool prepared = RunUntil([] {
            return FileDialogPrepared(*Form1->OpenDialog1) &&
                   FileDialogPrepared(*Form1->SaveDialog1);
        });
        const double preparedAfter = bench::NowMs() - shown;
        if (exposed && prepared) {
            Form1->OpenDialog1->FileName = listed;
            const Round open =
                Drive(Form1->Button1, QString::fromLocal8Bit(openPath.c_str()), rows);
            const bool opened = Form1->OpenDialog1->FileName == openPath;
            Form1->OpenDialog1->FileName = listed;
            const Round save =
                Drive(Form1->Button2, QString::fromLocal8Bit(savePath.c_str()), rows);
            struct stat saved = {};
            if (!opened)
                std::fprintf(stderr, "dialog_rounds: the open dialog took %s\n",
                             Form1->OpenDialog1->FileName.c_str());
            else if (::stat(savePath.c_str(), &saved) != 0 || saved.st_size == 0)
                std::fprintf(stderr, "dialog_rounds: nothing was saved to %s\n", savePath.c_str());
            else {
                std::printf("prepared %.3f\n", preparedAfter);
                Print("open", open);
                Print("save", save);
                status = 0;
            }
        }
        QApplication::exit(status);
    });
    Application->Run();
    std::fflush(stdout);
    std::_Exit(status);
}
