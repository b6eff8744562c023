#include "textfile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

#ifdef __SSE2__
// Sixteen bytes from p, unaligned.
__m128i Load(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

struct Masks64
{
    std::uint64_t cr = 0, lf = 0; // bit k: byte k is a CR, an LF
};

Masks64 ScanMasks(const char* p)
{
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    Masks64 m;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = Load(p + 16 * k);
        m.cr |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))}
                << (16 * k);
        m.lf |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))}
                << (16 * k);
    }
    return m;
}

// Copies 64 bytes, of which the caller keeps those it needs: a fixed length costs
// no guess at where a line ends.
void Copy64(char* o, const char* s)
{
    for (int j = 0; j < 64; j += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j), Load(s + j));
}
#endif

} // namespace

AnsiString ApplyReadingRules(std::string_view bytes)
{
    // Most files already follow the rules: one scan, one copy.
    if (FollowsReadingRules(bytes))
        return AnsiString(bytes);

    if (const void* zero = std::memchr(bytes.data(), 0, bytes.size()))
        bytes = bytes.substr(
            0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
    // A lone break takes one byte more. Room for one in sixteen bytes spares counting
    // them first; the output grows by half when there are more.
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    AnsiString out;
    std::size_t done = 0; // bytes of out written
    const auto room = [&](std::size_t more) {
        if (out.size() - done < more)
            out.resize(std::max(done + more, out.size() + out.size() / 2));
        return out.data() + done;
    };
    // A block of 64 bytes that are all lone breaks, and what Copy64 writes beyond.
    constexpr std::size_t BlockRoom = 2 * 64 + 64;
    room(bytes.size() + bytes.size() / 16 + BlockRoom);
    bool afterCr = false; // the byte before p is a CR
#ifdef __SSE2__
    // Sixty-four bytes at a time, whatever their breaks: bit k of `insert` says a byte
    // goes in before byte k, a CR before a lone LF or an LF after a lone CR. Each run
    // between is copied as 64 bytes, of which the next run or break overwrites the
    // rest: the input has 64 bytes more to read.
    for (; end - p >= 128; p += 64) {
        char* o = room(BlockRoom);
        char* const first = o;
        const Masks64 m = ScanMasks(p);
        const std::uint64_t nextLf = (m.lf >> 1) | (std::uint64_t{p[64] == '\n'} << 63);
        const std::uint64_t loneCr = m.cr & ~nextLf;
        std::uint64_t insert = (m.lf & ~((m.cr << 1) | std::uint64_t{afterCr})) | (loneCr << 1);
        afterCr = (m.cr >> 63) != 0;
        int start = 0;
        for (; insert != 0; insert &= insert - 1) {
            const int k = std::countr_zero(insert);
            Copy64(o, p + start);
            o += k - start;
            *o++ = p[k] == '\n' ? '\r' : '\n';
            start = k;
        }
        Copy64(o, p + start);
        o += 64 - start;
        if ((loneCr >> 63) != 0)
            *o++ = '\n';
        done += static_cast<std::size_t>(o - first);
    }
#endif
    // A pair is copied as it is, a lone CR or LF becomes a pair.
    char* o = room(2 * static_cast<std::size_t>(end - p));
    if (afterCr && p != end && *p == '\n')
        *o++ = *p++;
    while (p != end) {
        if (*p == '\r' || *p == '\n') {
            p += (*p == '\r' && p + 1 != end && p[1] == '\n') ? 2 : 1;
            *o++ = '\r';
            *o++ = '\n';
        } else {
            *o++ = *p++;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

bool FollowsReadingRules(std::string_view text)
{
    ReadingRulesScan scan;
    scan.Add(text);
    return scan.Follows();
}

void ReadingRulesScan::Add(std::string_view piece)
{
    if (zeroAt_)
        return;
    // Each byte of the text counts one, a CR one more (its LF, or the LF it gets), an LF
    // after a CR none (counted with it) and a lone LF one more (the CR it gets). The
    // bytes follow the rules when every LF comes right after a CR and every CR before
    // an LF.
    if (const void* zero = std::memchr(piece.data(), 0, piece.size())) {
        piece = piece.substr(
            0, static_cast<std::size_t>(static_cast<const char*>(zero) - piece.data()));
        zeroAt_ = added_ + piece.size();
        follows_ = false;
    }
    added_ += piece.size();
    const char* p = piece.data();
    const std::size_t n = piece.size();
    std::size_t size = n;
    std::size_t i = 0;
#ifdef __SSE2__
    for (; i + 64 <= n; i += 64) {
        const Masks64 m = ScanMasks(p + i);
        const std::uint64_t paired = m.lf & ((m.cr << 1) | std::uint64_t{afterCr_});
        follows_ = follows_ && m.lf == ((m.cr << 1) | std::uint64_t{afterCr_});
        size += static_cast<std::size_t>(std::popcount(m.cr) + std::popcount(m.lf) -
                                         2 * std::popcount(paired));
        afterCr_ = (m.cr >> 63) != 0;
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\r') {
            ++size;
            follows_ = follows_ && !afterCr_;
        } else if (p[i] == '\n') {
            if (afterCr_)
                --size;
            else
                ++size;
            follows_ = follows_ && afterCr_;
        } else {
            follows_ = follows_ && !afterCr_;
        }
        afterCr_ = p[i] == '\r';
    }
    size_ += size;
}
