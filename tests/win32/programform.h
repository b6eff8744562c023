#pragma once

#include "Unit1.h"
#include "application.h"

#include <gtest/gtest.h>

// The program's form made and shown as the program starts it, once for a suite.
inline void ShowProgramForm()
{
    Application->Initialize();
    Application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    Form1->Show();
}
