/*
 * Takes the size from the store behind Form1's memo; Form1 must exist.
 */
#include "memotext.h"

#include "Unit1.h"
#include "memowindow.h"

std::size_t MemoTextSize()
{
    return MemoWindowOf(Form1->Memo1).Controller().Store().Size();
}
