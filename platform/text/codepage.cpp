/*
 * Converts between Windows-1251, UTF-16 and UTF-8 through two lookup tables built at compile time.
 * Forward gives the character of each byte, and Reverse, derived from it, gives the byte of each
 * UTF-16 unit, so the two cannot disagree. UTF-8 input goes through one decoder that checks a
 * sequence at a time, and the strict and lossy entry points differ only in what a malformed byte
 * does. There is no direct path between UTF-8 and Windows-1251: a caller goes through UTF-16.
 */
#include "codepage.h"

#include <array>
#include <cstdint>

namespace {

// Bytes 0x80-0xFF. 0x98, which the code page leaves undefined, keeps its own value
// so that every byte has a character and back.
constexpr std::array<char16_t, 128> HighHalf = {
    // 0x80
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, //
    // 0x90
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, //
    // 0xA0
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, //
    // 0xB0
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, //
    // 0xC0-0xFF: А-Я, а-я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, //
};

constexpr std::array<char16_t, 256> MakeForward()
{
    std::array<char16_t, 256> table{};
    for (unsigned i = 0; i < 0x80; ++i)
        table[i] = static_cast<char16_t>(i);
    for (unsigned i = 0; i < 0x80; ++i)
        table[0x80 + i] = HighHalf[i];
    return table;
}

constexpr std::array<char16_t, 256> Forward = MakeForward();

// Every character to its byte, "?" where the code page has none, so that a conversion
// needs no branch per character. U+0000 also gives "?" (editor text holds no zero).
constexpr std::array<std::uint8_t, 65536> MakeReverse()
{
    std::array<std::uint8_t, 65536> table{};
    for (auto& byte : table)
        byte = static_cast<std::uint8_t>(Cp1251::Replacement);
    // Inverts Forward: byte 0xC0 holds U+0410, so entry 0x0410 becomes 0xC0. This works because no
    // two bytes share a character; a duplicate in HighHalf would lose the earlier byte.
    for (unsigned i = 1; i < 256; ++i)
        table[Forward[i]] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr std::array<std::uint8_t, 65536> Reverse = MakeReverse();

constexpr bool IsHighSurrogate(char16_t ch)
{
    return ch >= 0xD800 && ch <= 0xDBFF;
}

constexpr bool IsLowSurrogate(char16_t ch)
{
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

// The UTF-8 sequence at text[at]: its length, and its code point in `code`; 0 for a
// malformed one (cut short, overlong, a surrogate, past U+10FFFF).
std::size_t Utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& code)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    // 0x80-0xBF can only continue a sequence, 0xC0 and 0xC1 could only begin overlong ones, and
    // leads above 0xF4 would pass U+10FFFF, so all of these get length 0.
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || text.size() - at < length)
        return 0;
    // The shift leaves only the lead's payload bits: masks 0x1F, 0x0F and 0x07 for lengths 2, 3
    // and 4. For D0 90 the lead gives 0x10, and the next byte makes it 0x10 * 64 + 0x10 = 0x410.
    code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Two-byte sequences need no overlong test, since the accepted leads start at 0xC2 and so give
    // at least 0x80.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// UTF-8 into `out`: false at the first malformed byte when strict, else U+FFFD for it.
bool DecodeUtf8(std::string_view text, std::u16string& out, bool strict)
{
    // Enough for any input: no sequence makes more UTF-16 units than it has bytes, four bytes
    // giving two units and a malformed byte one.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code = 0;
        const std::size_t length = Utf8Sequence(text, at, code);
        if (length == 0) {
            if (strict)
                return false;
            // Only one byte is skipped and decoding resumes at the next, so E2 82 followed by "A"
            // gives two U+FFFD and then the "A".
            out += u'\xFFFD';
            ++at;
            continue;
        }
        at += length;
        if (code >= 0x10000) {
            // U+1F600 becomes 0xF600 here; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return true;
}

// Does not check the code point: the caller must pass no surrogate and nothing above U+10FFFF.
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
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

} // namespace

namespace Cp1251 {

char16_t ToUnicode(unsigned char byte)
{
    return Forward[byte];
}

int FromUnicode(char16_t ch)
{
    if (ch == 0)
        return 0;
    const std::uint8_t byte = Reverse[ch];
    // A "?" from the table means either a real question mark or no match; comparing the character
    // itself tells them apart. Zero is answered earlier because its table entry is also "?".
    return byte != Replacement || ch == Replacement ? byte : -1;
}

} // namespace Cp1251

char16_t* AnsiToUtf16(std::string_view text, char16_t* out)
{
    // The caller provides room for text.size() units; no terminating zero is written.
    for (const char byte : text)
        *out++ = Forward[static_cast<unsigned char>(byte)];
    return out;
}

std::u16string AnsiToUtf16(std::string_view text)
{
    std::u16string out(text.size(), u'\0');
    AnsiToUtf16(text, out.data());
    return out;
}

AnsiString Utf16ToAnsi(std::u16string_view text)
{
    AnsiString out(text.size(), '\0');
    // Each unit gives exactly one byte, so positions in both texts agree. Zero is kept as zero
    // here, past the table's "?" for it.
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = text[i] == 0 ? '\0' : static_cast<char>(Reverse[text[i]]);
    return out;
}

std::u16string KeepToCodePage(std::u16string_view text)
{
    std::u16string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        // FromUnicode gives 0 for U+0000, which would pass as a valid byte, hence the separate
        // test for zero.
        if (ch == u'\r' || ch == u'\n' || (ch != 0 && Cp1251::FromUnicode(ch) >= 0)) {
            kept += ch;
            continue;
        }
        // Skips the low half so that the pair leaves a single "?"; an unpaired half falls through
        // and gives one of its own.
        if (IsHighSurrogate(ch) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        kept += static_cast<char16_t>(Cp1251::Replacement);
    }
    return kept;
}

std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text)
{
    std::u16string out;
    if (!DecodeUtf8(text, out, true))
        return std::nullopt;
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // The result can be ignored: without strict, decoding does not fail.
    DecodeUtf8(text, out, false);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::uint32_t code = text[at];
        if (IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second unit is then skipped,
            // or it would be taken for an unpaired half.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[at + 1] - 0xDC00u);
            ++at;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}
