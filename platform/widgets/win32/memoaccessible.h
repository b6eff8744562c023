#pragma once

#include <windows.h>

// What a screen reader gets for the memo's window through WM_GETOBJECT (MSAA): an object
// with the role of editable text, the name of its label, the text as its value and the
// states of focus and read-only; the rest as the system's own object for the window gives
// it. It asks the window each time, so it outlives the window harmlessly.
LRESULT MemoAccessibleObject(HWND memo, WPARAM flags);
