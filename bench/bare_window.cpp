// The baseline of start-up as a user meets it: a plain Qt window of the form's size and
// place with the same five controls, made in code, the file's text in its
// QPlainTextEdit. It runs until it is ended; bench_outside watches the screen.
#include "benchutil.h"
#include "codepage.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const std::string bytes = bench::PlainRead(argv[1]);
    const std::u16string text = AnsiToUtf16(bytes);
    QWidget window;
    window.setWindowTitle("Ovrestal");
    window.setGeometry(192, 114, 497, 364);
    QLabel label(QString::fromUtf8("Введите новые данные о флексе:"), &window);
    label.setGeometry(16, 56, 346, 24);
    QPushButton close("&Close", &window);
    close.setGeometry(408, 328, 75, 25);
    QPushButton open(QString::fromUtf8("Открыть Daxo"), &window);
    open.setGeometry(360, 120, 123, 25);
    QPlainTextEdit memo(&window);
    memo.setGeometry(8, 112, 321, 97);
    memo.setPlainText(QString::fromUtf16(text.data(), qsizetype(text.size())).remove(u'\r'));
    QPushButton change(QString::fromUtf8("Изменить данные"), &window);
    change.setGeometry(64, 240, 129, 25);
    window.show();
    return app.exec();
}
