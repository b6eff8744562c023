// An editor for bench_keys to type into: `key_target memo` is the program's own entry
// with the file in Memo1, `key_target plain` a QPlainTextEdit of the memo's size, font
// and wrapping with the same text. The file is named in OVRESTAL_BENCH_OPEN; with
// OVRESTAL_BENCH_EDITS set, 50 000 scattered edits are made first. The caret starts in
// the middle of the text, the caret does not blink (so that nothing but a key changes
// the screen), and the window sits at OVRESTAL_BENCH_X. Once the first frame is painted
// it prints the window's X id and runs until it is killed.
#include "Unit1.h"
#include "application.h"
#include "benchprocess.h"
#include "benchutil.h"
#include "firstframe.h"
#include "memoeditor.h"
#include "qtext.h"
#include "qtpeer.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    const std::vector<std::string> own = bench::OwnArguments(argc, argv);
    const char* file = std::getenv("OVRESTAL_BENCH_OPEN");
    const bool memo = own.size() == 1 && own[0] == "memo";
    if (!file || own.size() != 1 || (!memo && own[0] != "plain"))
        return 2;
    const bool edits = std::getenv("OVRESTAL_BENCH_EDITS") != nullptr;
    const char* x = std::getenv("OVRESTAL_BENCH_X");
    Application->Initialize();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    Application->CreateForm(Form1);
    if (!Form1)
        return 1;
    MemoEditor* editor = EditorOf(Form1->Memo1);
    std::unique_ptr<QPlainTextEdit> plain;
    QWidget* window = WidgetOf(Form1);
    if (memo) {
        Form1->Memo1->Lines->LoadFromFile(file);
        if (edits)
            bench::Scatter(editor->Store().Size(), [editor](std::size_t pos, const char* bytes) {
                editor->ReplaceText(pos, pos, QString::fromLatin1(bytes));
            });
        const std::size_t middle = editor->Store().Size() / 2;
        editor->SetSelection(middle, middle);
    } else {
        plain = std::make_unique<QPlainTextEdit>();
        plain->setFont(editor->font());
        plain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain->resize(editor->size());
        plain->setPlainText(FromAnsi(bench::PlainRead(file)).remove(u'\r'));
        QTextDocument* document = plain->document();
        if (edits)
            bench::Scatter(std::size_t(document->characterCount() - 1),
                           [document](std::size_t pos, const char* bytes) {
                               QTextCursor cursor(document);
                               cursor.setPosition(int(pos));
                               cursor.insertText(bytes[0] == '\r' ? QStringLiteral("\n")
                                                                  : QString::fromLatin1(bytes));
                           });
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(document->characterCount() / 2);
        plain->setTextCursor(cursor);
        window = plain.get();
    }
    window->move(x ? std::atoi(x) : 0, 0);
    // Tells the window's id once its first frame is painted.
    AfterFirstFrame report(window, [window] {
        std::printf("%llu\n", static_cast<unsigned long long>(window->winId()));
        std::fflush(stdout);
    });
    window->show();
    if (memo)
        Form1->Memo1->SetFocus();
    const int status = Application->Run();
    std::_Exit(status); // tearing down a large text tells nothing
}
