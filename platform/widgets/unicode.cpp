/*
 * Converts text between UTF-8, UTF-16 and Windows-1251. The UTF-8 decoder and encoder meet at the
 * code point: one builds it from bytes and splits it into surrogates, the other joins surrogates
 * and leaves the bytes to AppendUtf8. Bad input never stops a conversion; a replacement character
 * takes its place.
 */
#include "unicode.h"

#include "codepage.h"

#include <cstdint>

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // Zero marks a byte that cannot start a sequence: a continuation byte, C0 or C1 (overlong
        // forms only), or F5 and up (past U+10FFFF).
        const int length = lead < 0x80                    ? 1
                           : lead >= 0xC2 && lead <= 0xDF ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
        // The mask keeps the lead's payload bits: for length 3 it is 0x0F, so E2 gives 2.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool good = length > 0 && at + static_cast<std::size_t>(length) <= text.size();
        for (int i = 1; good && i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
            good = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses overlong forms (E0 80 80 would give 0), values past U+10FFFF and encoded
        // surrogates.
        good = good && !(length == 3 && code < 0x800) && !(length == 4 && code < 0x10000) &&
               code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (!good) {
            out += u'\xFFFD';
            // Only one byte is skipped, so a good character after a broken start survives: E2 41
            // gives U+FFFD, then "A".
            ++at;
            continue;
        }
        at += static_cast<std::size_t>(length);
        // U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::uint32_t code = text[at];
        if (code >= 0xD800 && code <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the second unit is then skipped.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[at + 1] - 0xDC00u);
            ++at;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

std::u16string AnsiToUtf16(std::string_view text)
{
    // One byte makes exactly one unit, so the length is known ahead.
    std::u16string out(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = Cp1251::ToUnicode(static_cast<unsigned char>(text[i]));
    return out;
}

AnsiString Utf16ToAnsi(std::u16string_view text)
{
    AnsiString out;
    out.reserve(text.size());
    for (char16_t ch : text) {
        const int byte = Cp1251::FromUnicode(ch);
        out += byte < 0 ? Cp1251::Replacement : static_cast<char>(byte);
    }
    return out;
}
