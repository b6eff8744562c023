#pragma once

#include <cstddef>

// The size of the text the program's memo holds, as its system's half keeps it. One
// definition per system.
std::size_t MemoTextSize();
