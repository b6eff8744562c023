#pragma once

#include <string>

// An 8-bit string. Editor text and the program's own captions are Windows-1251;
// file names and messages are in the file system's encoding (UTF-8 on Linux).
using AnsiString = std::string;
