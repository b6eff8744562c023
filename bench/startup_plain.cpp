// The baseline for start-up: a plain Qt window with the same five controls, made in
// code, ending after its first frame.
#include "firstframe.h"
#include "plainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    PlainWindow plain;
    FirstFrameQuit quit(&plain.window);
    plain.window.show();
    return app.exec();
}
