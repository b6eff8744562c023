// The baseline of start-up as a user meets it: a plain Qt window of the form's size and
// place with the same five controls, made in code, the file's text in its
// QPlainTextEdit. It runs until it is ended; bench_outside watches the screen.
#include "benchutil.h"
#include "codepage.h"
#include "plainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const std::string bytes = bench::PlainRead(argv[1]);
    const std::u16string text = AnsiToUtf16(bytes);
    PlainWindow plain;
    plain.memo.setPlainText(QString::fromUtf16(text.data(), qsizetype(text.size())).remove(u'\r'));
    plain.window.show();
    return app.exec();
}
