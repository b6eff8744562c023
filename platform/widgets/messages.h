#pragma once

#include "ansistring.h"

#include <string_view>

// The error box's text: a period is appended when the last character's code is
// greater than that of ".".
SystemString ErrorBoxText(std::string_view message);

// The application title: the program file's name up to its first period, every
// character after the first in lower case ("EDITOR.EXE" gives "Editor"). The name
// is UTF-8; ASCII and Cyrillic letters are lowered.
SystemString ApplicationTitle(std::string_view programFileName);
