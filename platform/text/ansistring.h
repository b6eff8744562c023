#pragma once

#include <string>

// Two kinds of 8-bit string, kept apart by name at every boundary:

// Windows-1251 text: the editor text and the program's own captions.
using AnsiString = std::string;

// The file system's encoding (UTF-8 on Linux): file names, component names, and the
// messages that quote them.
using SystemString = std::string;
