#include "textfile.h"

#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Where 64 bytes hold CR, LF and zero: bit i for byte i. Working on masks keeps the
// scan free of branches per line, so a file of short lines costs no more than a
// file of long ones.
struct Masks
{
    std::uint64_t cr = 0;
    std::uint64_t lf = 0;
    std::uint64_t zero = 0;
};

Masks ScanBytes(const char* p, std::size_t n)
{
    Masks masks;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        masks.cr |= p[i] == '\r' ? bit : 0;
        masks.lf |= p[i] == '\n' ? bit : 0;
        masks.zero |= p[i] == '\0' ? bit : 0;
    }
    return masks;
}

#ifdef __SSE2__
std::uint64_t Mask16(__m128i v, __m128i byte)
{
    return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, byte)));
}

Masks ScanBlock(const char* p)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    Masks masks;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        masks.cr |= Mask16(v, cr) << (16 * i);
        masks.lf |= Mask16(v, lf) << (16 * i);
        masks.zero |= Mask16(v, zero) << (16 * i);
    }
    return masks;
}
#else
Masks ScanBlock(const char* p)
{
    return ScanBytes(p, 64);
}
#endif

// Calls `block(masks)` for each 64 bytes of the text (the last block shorter) until
// it returns false.
template <typename Block> void ForEachBlock(std::string_view text, Block block)
{
    const char* p = text.data();
    std::size_t left = text.size();
    for (; left >= 64; p += 64, left -= 64)
        if (!block(ScanBlock(p)))
            return;
    if (left > 0)
        block(ScanBytes(p, left));
}

// A CR LF pair is a CR whose next byte is LF: bit i+1 of lf with bit i of cr, and
// across blocks the last CR of one with the first LF of the next. Every other CR and
// LF is lone.
std::size_t CountLoneBreaks(std::string_view text)
{
    std::size_t breaks = 0;
    std::size_t pairs = 0;
    std::uint64_t carry = 0;
    ForEachBlock(text, [&](const Masks& m) {
        breaks += static_cast<std::size_t>(std::popcount(m.cr) + std::popcount(m.lf));
        pairs += static_cast<std::size_t>(std::popcount(m.lf & ((m.cr << 1) | carry)));
        carry = m.cr >> 63;
        return true;
    });
    return breaks - 2 * pairs;
}

// The first CR or LF in [p, end), or end.
const char* FindBreak(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (mask != 0)
            return p + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    while (p != end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

} // namespace

AnsiString ApplyReadingRules(std::string_view bytes)
{
    // Most files already follow the rules: one scan, one copy.
    if (FollowsReadingRules(bytes))
        return AnsiString(bytes);

    if (const void* zero = std::memchr(bytes.data(), 0, bytes.size()))
        bytes = bytes.substr(
            0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
    AnsiString out;
    out.reserve(bytes.size() + CountLoneBreaks(bytes));
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        const char* br = FindBreak(p, end);
        out.append(p, static_cast<std::size_t>(br - p));
        if (br == end)
            break;
        // A CR LF pair is copied as it is; a lone CR or LF becomes a pair.
        out.append("\r\n", 2);
        p = br + ((*br == '\r' && br + 1 != end && br[1] == '\n') ? 2 : 1);
    }
    return out;
}

bool FollowsReadingRules(std::string_view text)
{
    // Every LF must follow a CR and every CR precede an LF: the LF mask is the CR mask
    // moved up by one byte.
    bool follows = true;
    std::uint64_t carry = 0;
    ForEachBlock(text, [&](const Masks& m) {
        follows = m.zero == 0 && m.lf == ((m.cr << 1) | carry);
        carry = m.cr >> 63;
        return follows;
    });
    // A CR at the very end has no LF; in a short last block it shows in the masks as
    // a missing bit beyond the text, which the comparison above already caught.
    return follows && (text.size() % 64 != 0 || carry == 0);
}
