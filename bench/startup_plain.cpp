// The baseline for start-up: a plain Qt window with the same five controls, made in
// code, ending after its first frame.
#include "firstframe.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
    QPushButton change(QString::fromUtf8("Изменить данные"), &window);
    change.setGeometry(64, 240, 129, 25);
    FirstFrameQuit quit(&window);
    window.show();
    return app.exec();
}
