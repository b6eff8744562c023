// The program's own entry, ending after its window's first frame.
#include "Unit1.h"
#include "application.h"
#include "firstframe.h"
#include "qtpeer.h"

int main()
{
    Application->Initialize();
    Application->CreateForm(Form1);
    FirstFrameQuit quit(Form1 ? WidgetOf(Form1) : nullptr);
    return Application->Run();
}
