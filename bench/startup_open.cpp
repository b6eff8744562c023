// The program's own entry with a file opened in Memo1 before the window shows; it
// prints the time of the first frame and, once it ends, its peak resident size (KiB).
// The file is named in OVRESTAL_BENCH_OPEN, not on the command line, where the program
// would open it a second time as its start file.
#include "Unit1.h"
#include "application.h"
#include "firstframe.h"
#include "qtpeer.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char**)
{
    const char* file = std::getenv("OVRESTAL_BENCH_OPEN");
    if (argc != 1 || !file)
        return 2;
    Application->Initialize();
    Application->CreateForm(Form1);
    if (!Form1)
        return 1;
    Form1->Memo1->Lines->LoadFromFile(file);
    FirstFrameQuit quit(WidgetOf(Form1));
    const int status = Application->Run();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    std::fflush(stdout);
    std::_Exit(status); // tearing down a large text tells nothing
}
