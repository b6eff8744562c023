#pragma once

#include "ansistring.h"

#include <optional>
#include <string>
#include <string_view>

// Windows-1251 and Unicode: the one table and every conversion between the program's
// texts. Windows-1251 is a one-to-one table over all 256 byte values: the one byte the
// code page leaves undefined, 0x98, maps to U+0098, so any file survives a round trip.
namespace Cp1251 {

char16_t ToUnicode(unsigned char byte);

// The byte for a character, or -1 when the code page has none.
int FromUnicode(char16_t ch);

// A character the code page cannot hold becomes "?", as an ANSI edit control does.
inline constexpr char Replacement = '?';

} // namespace Cp1251

// Windows-1251 text (captions, the editor's text) to UTF-16, each byte its character.
// The buffer form writes text.size() characters to `out` and returns the end.
std::u16string AnsiToUtf16(std::string_view text);
char16_t* AnsiToUtf16(std::string_view text, char16_t* out);

// UTF-16 to Windows-1251: a character the code page cannot hold becomes "?", each half of
// a surrogate pair too.
AnsiString Utf16ToAnsi(std::u16string_view text);

// The characters that may enter the editor: CR and LF pass, and each character the code
// page cannot hold (U+0000 too: editor text has no zero byte) becomes "?", one for a
// surrogate pair, so what the editor shows is what a save writes.
std::u16string KeepToCodePage(std::u16string_view text);

// UTF-8 (file names, messages, resource texts) to UTF-16, the system's text on Windows.
// Strict: nothing when the bytes are not UTF-8 (a name is refused, never turned into
// another). Lossy: each malformed byte becomes U+FFFD (for what is only shown).
std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
