/*
 * Keeps the text as a piece table: an ordered list of runs in two buffers, the original bytes and
 * an append-only buffer of added ones. Edits go through Add, which stores bytes, and Replace,
 * which splices runs into the list without moving text. starts_, lfStarts_ and lfs_ run parallel
 * to pieces_, and Renumber brings them up to date after a splice. Lookups bisect these tables, and
 * LF counts per block of a buffer turn character positions, in which an LF does not count, into
 * byte positions.
 */
#include "textstore.h"

#include <algorithm>
#include <cstring>

void TextStore::Assign(AnsiString text)
{
    read_ = ReadBuffer();
    original_ = std::move(text);
    // The view is taken after the move, so it points into original_ and not into the parameter.
    AssignOriginal(original_);
}

void TextStore::Assign(ReadBuffer text)
{
    // Swapping with a temporary frees the old text's memory, which clear() could keep as capacity.
    AnsiString().swap(original_);
    read_ = std::move(text);
    AssignOriginal(read_.View());
}

void TextStore::AssignOriginal(std::string_view bytes)
{
    originalBytes_ = bytes;
    added_.clear();
    pieces_.clear();
    size_ = bytes.size();
    // An empty text has no piece at all, which is why the lookups test pieces_.empty() first.
    if (size_ != 0)
        pieces_.push_back({false, 0, size_});
    originalLfs_.Clear();
    addedLfs_.Clear();
    // npos marks a piece whose LF bytes are not counted yet.
    lfs_.assign(pieces_.size(), npos);
    lfStarts_.assign(pieces_.size(), 0);
    starts_.assign(pieces_.size(), 0);
}

// Pieces hold offsets, not pointers, because added_ may move in memory when it grows.
std::string_view TextStore::Buffer(bool added) const
{
    return added ? std::string_view(added_) : originalBytes_;
}

std::string_view TextStore::View(const Piece& piece) const
{
    return Buffer(piece.added).substr(piece.start, piece.size);
}

// A position on a seam belongs to the later piece: with starts 0, 5 and 9, position 5 gives index
// 1. The text's end gives the last piece, at an offset equal to its size.
std::size_t TextStore::PieceAt(std::size_t pos, std::size_t& pieceStart) const
{
    if (pieces_.empty()) {
        pieceStart = 0;
        return 0;
    }
    auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    std::size_t index = static_cast<std::size_t>(it - starts_.begin()) - 1;
    if (pos == size_)
        index = pieces_.size() - 1;
    pieceStart = starts_[index];
    return index;
}

// `pos` must be below the text's size, as the end has no byte to return.
char TextStore::At(std::size_t pos) const
{
    std::size_t start = 0;
    const std::size_t index = PieceAt(pos, start);
    return View(pieces_[index])[pos - start];
}

AnsiString TextStore::Text(std::size_t pos, std::size_t count) const
{
    AnsiString text;
    text.reserve(count);
    ForEach(pos, count, [&text](std::string_view bytes) { text += bytes; });
    return text;
}

// The slice refers to bytes in the buffers and copies none. As edits only append to them, it stays
// valid through Replace, until Assign sets a new text. From pieces of 5 and 4 bytes, Slice(3, 4)
// takes the last 2 of the first and the first 2 of the second.
TextStore::Pieces TextStore::Slice(std::size_t pos, std::size_t count) const
{
    Pieces slice;
    if (count == 0)
        return slice;
    std::size_t start = 0;
    for (std::size_t i = PieceAt(pos, start); i < pieces_.size() && count != 0; ++i) {
        Piece piece = pieces_[i];
        const std::size_t skip = pos - start;
        piece.start += skip;
        piece.size = std::min(piece.size - skip, count);
        slice.push_back(piece);
        count -= piece.size;
        start += pieces_[i].size;
        // From here on the position is a piece's start, so `skip` is 0 for the pieces that follow.
        pos = start;
    }
    return slice;
}

// The text itself does not change until the returned piece is given to Replace.
TextStore::Pieces TextStore::Add(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const Piece piece{true, added_.size(), bytes.size()};
    added_ += bytes;
    return {piece};
}

std::size_t TextStore::SizeOf(const Pieces& pieces)
{
    std::size_t size = 0;
    for (const Piece& piece : pieces)
        size += piece.size;
    return size;
}

// Builds in `out` what takes the place of pieces [first, last): the head of a split piece or the
// neighbour before, the new pieces, and the tail left over. Replacing 3 bytes at 4 in a single
// piece of 10 by 2 new ones gives pieces of 4, 2 and 3.
void TextStore::Replace(std::size_t pos, std::size_t count, const Pieces& pieces)
{
    // The first piece that ends after pos (or none, at the end of the text).
    std::size_t first = 0, start = 0;
    if (!pieces_.empty()) {
        first = PieceAt(pos, start);
        // At the text's end PieceAt still names the last piece; stepping past it makes this a
        // plain append.
        if (pos == start + pieces_[first].size)
            start += pieces_[first++].size;
    }
    // Set before `first` may step back, so the neighbour taken in is erased along with the rest
    // and not doubled.
    std::size_t last = first, lastStart = start;
    Pieces out;
    if (first < pieces_.size() && pos > start) {
        out.push_back(pieces_[first]);
        out.back().size = pos - start;
    } else if (first > 0) {
        // Taken in, so that a run typed on from its end grows it.
        out.push_back(pieces_[--first]);
    }
    for (const Piece& piece : pieces) {
        // Runs that touch in the same buffer become one. Letters typed one after another lie side
        // by side in added_, so they grow a single piece.
        if (!out.empty() && out.back().added == piece.added &&
            out.back().start + out.back().size == piece.start)
            out.back().size += piece.size;
        else if (piece.size != 0)
            out.push_back(piece);
    }
    const std::size_t end = pos + count;
    while (last < pieces_.size() && lastStart + pieces_[last].size <= end)
        lastStart += pieces_[last++].size;
    // The removal ends inside this piece, or an insertion splits it: with a piece of 10 and
    // nothing removed at 4, the tail starts 4 bytes in and is 6 long.
    if (last < pieces_.size() && end > lastStart) {
        Piece tail = pieces_[last++];
        tail.start += end - lastStart;
        tail.size -= end - lastStart;
        out.push_back(tail);
    }
    const auto at = static_cast<std::ptrdiff_t>(first);
    const auto upto = static_cast<std::ptrdiff_t>(last);
    pieces_.erase(pieces_.begin() + at, pieces_.begin() + upto);
    pieces_.insert(pieces_.begin() + at, out.begin(), out.end());
    lfs_.erase(lfs_.begin() + at, lfs_.begin() + upto);
    // Joined and cut pieces have new sizes, so their old LF counts no longer hold.
    lfs_.insert(lfs_.begin() + at, out.size(), npos);
    size_ = size_ - count + SizeOf(pieces);
    starts_.resize(pieces_.size());
    lfStarts_.resize(pieces_.size());
    Renumber(first);
}

// Relies on the entries before `from` being right, and rewrites the rest by running sums.
void TextStore::Renumber(std::size_t from)
{
    // A piece's LF bytes are counted once they are needed: for the pieces after it. The
    // last piece's are not, so a text typed on at its end is never counted through.
    const auto lfsOf = [this](std::size_t i) {
        if (lfs_[i] == npos)
            lfs_[i] = LfsIn(pieces_[i], pieces_[i].size);
        return lfs_[i];
    };
    std::size_t start = 0, lfs = 0;
    if (from != 0) {
        start = starts_[from - 1] + pieces_[from - 1].size;
        lfs = lfStarts_[from - 1] + lfsOf(from - 1);
    }
    for (std::size_t i = from; i < pieces_.size(); ++i) {
        starts_[i] = start;
        lfStarts_[i] = lfs;
        start += pieces_[i].size;
        if (i + 1 < pieces_.size())
            lfs += lfsOf(i);
    }
}

// The difference of two counts from the buffer's start, so a long piece is not scanned through
// once its blocks are counted.
std::size_t TextStore::LfsIn(const Piece& piece, std::size_t count) const
{
    LfBlocks& blocks = LfsOf(piece.added);
    const std::string_view buffer = Buffer(piece.added);
    return blocks.Before(buffer, piece.start + count) - blocks.Before(buffer, piece.start);
}

// before_[k] is the number of LF bytes ahead of block k. Callers ask for a block no further than
// the one their position is in, so only full blocks are tallied, and bytes appended later leave
// these counts true.
void TextStore::LfBlocks::CountTo(std::string_view bytes, std::size_t block)
{
    while (before_.size() <= block) {
        const std::string_view counted = bytes.substr((before_.size() - 1) * Block, Block);
        before_.push_back(before_.back() + static_cast<std::size_t>(
                                               std::count(counted.begin(), counted.end(), '\n')));
    }
}

std::size_t TextStore::LfBlocks::Before(std::string_view bytes, std::size_t pos)
{
    const std::size_t block = pos / Block;
    CountTo(bytes, block);
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(block * Block);
    // For a position 5 bytes into block 2, that is before_[2] plus a scan of those 5 bytes.
    return before_[block] + static_cast<std::size_t>(std::count(
                                from, bytes.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

std::size_t TextStore::LfBlocks::AfterChars(std::string_view bytes, std::size_t from,
                                            std::size_t to, std::size_t chars)
{
    // The wanted place as a count of non-LF bytes from the buffer's start, to compare with the
    // block table directly.
    const std::size_t target = from - Before(bytes, from) + chars;
    // The last block that starts in (from, to] with fewer characters before it, found by
    // halving; the place is in that block, or before the first.
    const std::size_t first = from / Block + 1, last = to / Block;
    std::size_t at = from;
    if (first <= last) {
        CountTo(bytes, last);
        std::size_t lo = first, hi = last + 1;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (mid * Block - before_[mid] < target)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo > first)
            at = (lo - 1) * Block;
    }
    std::size_t have = at - Before(bytes, at);
    // Stops right behind the last character needed, which may be in front of an LF: in "a\r\nb", 2
    // characters from 0 end at 2. With too few characters it ends at `to`.
    for (; at < to && have < target; ++at)
        if (bytes[at] != '\n')
            ++have;
    return at;
}

std::size_t TextStore::Find(std::size_t pos, char ch, std::size_t limit) const
{
    std::size_t found = npos;
    std::size_t at = pos;
    // `pos` may be the size but not more, or the subtraction wraps round.
    const std::size_t count = std::min(limit, size_ - pos);
    ForEach(pos, count, [&](std::string_view bytes) {
        // Without this a match in a later run would replace the first.
        if (found != npos)
            return;
        if (const void* hit = std::memchr(bytes.data(), ch, bytes.size()))
            found = at + static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
        at += bytes.size();
    });
    return found;
}

namespace {

// The C library's search where it has one (vectorised), else the standard one.
std::size_t LastOf(std::string_view bytes, char ch)
{
#if defined(__GLIBC__)
    const void* hit = ::memrchr(bytes.data(), ch, bytes.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data())
               : std::string_view::npos;
#else
    return bytes.rfind(ch);
#endif
}

} // namespace

// Looks at the bytes before `pos`, not at the one on it. Asking for the piece of pos - 1 starts a
// search from a seam in the earlier piece, so there is at least one byte to look at.
std::size_t TextStore::FindBack(std::size_t pos, char ch) const
{
    if (pos == 0 || pieces_.empty())
        return npos;
    std::size_t start = 0;
    std::size_t index = PieceAt(pos - 1, start);
    std::size_t upto = pos - start; // bytes of this piece to look at
    for (;;) {
        const std::string_view bytes = View(pieces_[index]).substr(0, upto);
        if (const std::size_t hit = LastOf(bytes, ch); hit != std::string_view::npos)
            return start + hit;
        if (index == 0)
            return npos;
        --index;
        start -= pieces_[index].size;
        upto = pieces_[index].size;
    }
}

std::size_t TextStore::CountLf(std::size_t pos) const
{
    if (pieces_.empty())
        return 0;
    std::size_t start = 0;
    const std::size_t index = PieceAt(pos, start);
    // lfStarts_ covers the pieces before, so just the part of this piece up to `pos` is left to
    // count.
    return lfStarts_[index] + LfsIn(pieces_[index], pos - start);
}

std::size_t TextStore::PositionOfChar(std::size_t charPos) const
{
    if (pieces_.empty())
        return 0;
    // The first piece with more characters up to its end (a CR LF counts once, at its CR),
    // else the last.
    const auto charsBefore = [this](std::size_t i) { return starts_[i] - lfStarts_[i]; };
    // Piece 0 begins at character 0 and needs no test. On equal counts the later piece is taken,
    // so a seam resolves to that piece's start.
    std::size_t lo = 1, hi = pieces_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (charsBefore(mid) <= charPos)
            lo = mid + 1;
        else
            hi = mid;
    }
    const std::size_t i = lo - 1;
    const Piece& piece = pieces_[i];
    const std::size_t k =
        LfsOf(piece.added)
            .AfterChars(Buffer(piece.added), piece.start, piece.start + piece.size,
                        charPos - std::min(charPos, charsBefore(i))) -
        piece.start;
    // Never between a CR and its LF.
    const std::size_t pos = starts_[i] + k;
    // In "a\r\nb" character 2 is first found at byte 2, the LF, and moves on to 3, the "b". This
    // also covers a CR and LF in different pieces. A character past the end gives the text's size.
    return pos < size_ && At(pos) == '\n' ? pos + 1 : pos;
}
