#include "codepage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Every character to its byte, "?" where the code page has none: the encoder then
// needs no branch per character. U+0000 also gives "?" (editor text holds no zero).
constexpr std::array<std::uint8_t, 65536> MakeReverse()
{
    std::array<std::uint8_t, 65536> table{};
    for (auto& byte : table)
        byte = static_cast<std::uint8_t>(Cp1251::Replacement);
    for (unsigned i = 1; i < 256; ++i)
        table[Forward[i]] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr std::array<std::uint8_t, 65536> Reverse = MakeReverse();

constexpr char16_t ParagraphSeparator = 0x2029;

#ifdef __SSE2__
// Sixteen bytes decoded at once where they are ASCII (less CR) or А-я, as most of a
// Russian text is. All sixteen characters are stored; the result is how many of them,
// from the first, are right (the rest are for the table).
int DecodeBlock(const unsigned char* p, char16_t* o)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed, 0x80-0xBF are the bytes below -64.
    const __m128i special =
        _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(-64)), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    const __m128i zero = _mm_setzero_si128();
    const __m128i letters = _mm_cmplt_epi8(v, zero); // 0xC0-0xFF where not special
    const __m128i offset = _mm_set1_epi16(0x0410 - 0xC0);
    const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(v, zero),
                                      _mm_and_si128(_mm_unpacklo_epi8(letters, letters), offset));
    const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(v, zero),
                                       _mm_and_si128(_mm_unpackhi_epi8(letters, letters), offset));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), high);
    return std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(special)) | 0x10000u);
}

// Sixteen characters to their bytes. `fits` has bit k set when character k is
// U+0001-U+007F or U+0410-U+044F, `breaks` when it is U+2029; the bytes of the
// other lanes are for the caller to put right. The test runs on the characters'
// high and low bytes apart, sixteen lanes at a time.
struct EncodedBlock
{
    __m128i bytes;
    unsigned fits;
    unsigned breaks;
};

EncodedBlock EncodeBlock(const char16_t* s)
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    const __m128i lowMask = _mm_set1_epi16(0x00FF);
    const __m128i low =
        _mm_packus_epi16(_mm_and_si128(first, lowMask), _mm_and_si128(second, lowMask));
    const __m128i high = _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8));
    // U+0001-U+007F: high byte 0, low byte 1-0x7F (positive as a signed byte).
    const __m128i ascii = _mm_and_si128(_mm_cmpeq_epi8(high, _mm_setzero_si128()),
                                        _mm_cmpgt_epi8(low, _mm_setzero_si128()));
    // U+0410-U+044F: high byte 4, low byte 0x10-0x4F, which 0x70 moves to the bottom
    // of the signed range.
    const __m128i letters =
        _mm_and_si128(_mm_cmpeq_epi8(high, _mm_set1_epi8(4)),
                      _mm_cmplt_epi8(_mm_add_epi8(low, _mm_set1_epi8(0x70)), _mm_set1_epi8(-64)));
    // А-я are 0xC0-0xFF: their low bytes moved up by 0xB0.
    const __m128i bytes =
        _mm_add_epi8(low, _mm_and_si128(letters, _mm_set1_epi8(static_cast<char>(0xB0))));
    const __m128i separators = _mm_and_si128(_mm_cmpeq_epi8(high, _mm_set1_epi8(0x20)),
                                             _mm_cmpeq_epi8(low, _mm_set1_epi8(0x29)));
    return {bytes, static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ascii, letters))),
            static_cast<unsigned>(_mm_movemask_epi8(separators))};
}
#else
int DecodeBlock(const unsigned char*, char16_t*)
{
    return 0;
}
#endif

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
    return byte != Replacement || ch == Replacement ? byte : -1;
}

} // namespace Cp1251

std::size_t DecodeEditorText(std::string_view text, char16_t* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    char16_t* o = out;
    const auto decodeOne = [&] {
        const unsigned char byte = *p++;
        if (byte == '\r' && p != end && *p == '\n') {
            ++p;
            *o++ = ParagraphSeparator;
        } else {
            *o++ = Forward[byte];
        }
    };
    while (end - p >= 16) {
        // The output has room: it is never ahead of the input.
        const int done = DecodeBlock(p, o);
        p += done;
        o += done;
        if (done < 16)
            decodeOne();
    }
    while (p != end)
        decodeOne();
    return static_cast<std::size_t>(o - out);
}

AnsiString EncodeEditorText(std::u16string_view document)
{
    AnsiString out;
    EncodeEditorText(document, out);
    return out;
}

void EncodeEditorText(std::u16string_view document, AnsiString& out)
{
    // Each character takes one byte except U+2029, which takes two. Room for one
    // break in sixteen characters covers ordinary text with a single allocation; the
    // buffer grows by half when there are more.
    const std::size_t n = document.size();
    out.resize(n + n / 16 + 64);
    std::size_t pos = 0;
    std::size_t i = 0;
    // Room for what is left at a byte a character, and `more` bytes besides.
    const auto room = [&](std::size_t more) {
        if (out.size() - pos < n - i + more)
            out.resize(std::max(pos + n - i + more, out.size() + out.size() / 2));
        return out.data();
    };
#ifdef __SSE2__
    // A block of sixteen characters gives at most 32 bytes; the last store of a block
    // with breaks writes up to sixteen beyond.
    constexpr std::size_t BlockRoom = 48;
    for (; n - i >= 16; i += 16) {
        char* const base = room(BlockRoom);
        const EncodedBlock block = EncodeBlock(document.data() + i);
        if (block.fits == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(base + pos), block.bytes);
            pos += 16;
            continue;
        }
        // The other characters by the table, a CR for each break, and then the bytes
        // in runs with an LF after each CR.
        alignas(16) char bytes[32] = {};
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), block.bytes);
        for (unsigned other = ~(block.fits | block.breaks) & 0xFFFF; other != 0;
             other &= other - 1) {
            const int k = std::countr_zero(other);
            bytes[k] = static_cast<char>(Reverse[document[i + static_cast<std::size_t>(k)]]);
        }
        int start = 0;
        for (unsigned breaks = block.breaks; breaks != 0; breaks &= breaks - 1) {
            const int k = std::countr_zero(breaks);
            bytes[k] = '\r';
            _mm_storeu_si128(reinterpret_cast<__m128i*>(base + pos),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start)));
            pos += static_cast<std::size_t>(k + 1 - start);
            base[pos++] = '\n';
            start = k + 1;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(base + pos),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start)));
        pos += static_cast<std::size_t>(16 - start);
    }
#endif
    for (; i < n; ++i) {
        const char16_t ch = document[i];
        if (ch == ParagraphSeparator) {
            char* const base = room(2);
            base[pos++] = '\r';
            base[pos++] = '\n';
        } else {
            out[pos++] = static_cast<char>(Reverse[ch]);
        }
    }
    out.resize(pos);
}
