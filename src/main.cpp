/*
 * Creates the form, then runs the application for its exit code.
 */
#include "Unit1.h"
#include "application.h"

int main()
{
    Application->Initialize();
    Application->CreateForm(Form1);
    return Application->Run();
}
