// The open command's work alone, in the program's own window, built for Linux and for
// Windows so that the two can be set side by side in one run (bench/windows-open.sh):
// for each file named, the editor is emptied (untimed), then Memo1->Lines->LoadFromFile
// and the events it posted are timed. Prints "<bytes> <milliseconds>" per file.
#include "Unit1.h"
#include "application.h"
#include "memotext.h"
#include "pendingevents.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    Application->Initialize();
    Application->CreateForm(Form1);
    if (!Form1)
        return 1;
    Form1->Show();
    ProcessPendingEvents();
    for (int i = 1; i < argc; ++i) {
        Form1->Memo1->Lines->Text = AnsiString();
        ProcessPendingEvents();
        const auto start = std::chrono::steady_clock::now();
        Form1->Memo1->Lines->LoadFromFile(argv[i]);
        ProcessPendingEvents();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("%zu %.3f\n", MemoTextSize(), took.count());
        std::fflush(stdout);
    }
    std::_Exit(0); // tearing down a large text tells nothing
}
