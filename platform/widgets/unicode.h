#pragma once

#include "ansistring.h"

#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 (file names, resource texts) to and from UTF-16, the system's own text on
// Windows. A malformed sequence becomes U+FFFD, an unpaired surrogate likewise.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Appends one code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t code);

// Windows-1251 text to and from UTF-16 through the project's table; a character the
// code page cannot hold becomes "?", each half of a surrogate pair too.
std::u16string AnsiToUtf16(std::string_view text);
AnsiString Utf16ToAnsi(std::u16string_view text);
