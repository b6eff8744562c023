#pragma once

#include "ansistring.h"

#include <cstddef>
#include <string_view>

// Windows-1251, as a one-to-one table over all 256 byte values: the one byte the
// code page leaves undefined, 0x98, maps to U+0098, so any file survives a round trip.
namespace Cp1251 {

char16_t ToUnicode(unsigned char byte);

// The byte for a character, or -1 when the code page has none.
int FromUnicode(char16_t ch);

// A character the code page cannot hold becomes "?", as an ANSI edit control does.
inline constexpr char Replacement = '?';

} // namespace Cp1251

// Editor text (CR LF breaks) to the text of a QTextDocument, where a block
// separator U+2029 stands for each CR LF. `out` must have room for text.size()
// characters; returns how many were written.
std::size_t DecodeEditorText(std::string_view text, char16_t* out);

// The inverse: U+2029 becomes CR LF, every other character its byte, or "?" when
// the code page has none (U+0000 included: the editor text holds no zero byte).
AnsiString EncodeEditorText(std::u16string_view document);
// The same into `out`, whose memory is reused.
void EncodeEditorText(std::u16string_view document, AnsiString& out);
