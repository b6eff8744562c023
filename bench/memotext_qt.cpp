#include "memotext.h"

#include "Unit1.h"
#include "memoeditor.h"
#include "qtpeer.h"

std::size_t MemoTextSize()
{
    return EditorOf(Form1->Memo1)->Store().Size();
}
