#include "textlayout.h"

#include "wordrules.h"

#include <algorithm>
#include <cmath>

namespace {

// A line up to this size is laid out whole, as Qt's editors lay out a paragraph; a
// longer one in pieces of about ChunkBytes, each ending after a space when one is near,
// so that a key in a long line lays out one small piece again (and the next, where the
// screen reaches it). Pieces of 2 KiB halve what 4 KiB cost a key, and end a row early
// once in some 45 rows.
constexpr std::size_t WholeLineBytes = 4096;
constexpr std::size_t ChunkBytes = 2048;
constexpr std::size_t BreakSearch = 128;
// More laid-out pieces (or bytes in them) than this are dropped, all at once: a screen
// of the longest rows holds far fewer.
constexpr std::size_t CacheEntries = 512;
constexpr std::size_t CacheBytes = std::size_t{256} << 10;

} // namespace

void TextLayout::SetWidth(int width)
{
    const double wanted = std::max(1, width);
    if (wanted == width_)
        return;
    width_ = wanted;
    Reset();
}

void TextLayout::SetWrap(bool wrap)
{
    wrap_ = wrap;
    Reset();
}

void TextLayout::SetPreedit(std::size_t at, int length, int cursor)
{
    // The pieces that held the preedit or will hold it are laid out again.
    for (auto it = cache_.begin(); it != cache_.end();) {
        const Chunk& chunk = it->second.chunk;
        if (it->second.laid->preedit || (chunk.start <= at && at <= chunk.end)) {
            cachedBytes_ -= chunk.end - chunk.start;
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
    preeditAt_ = at;
    preeditLength_ = length;
    preeditCursor_ = cursor;
}

void TextLayout::Reset()
{
    cache_.clear();
    cachedBytes_ = 0;
    line_.first = TextStore::npos;
}

void TextLayout::Replaced(std::size_t pos, std::size_t removed, std::size_t inserted,
                          bool lineBreaks)
{
    const std::size_t end = pos + removed;
    const auto shift = [&](std::size_t at) { return at - removed + inserted; };
    // What a line that holds the change keeps: its end moves, its pieces before the
    // change stay (a piece's end depends on the bytes up to a little past its size).
    const auto sameLine = [&](const std::pair<std::size_t, std::size_t>& line) {
        return !lineBreaks && line.first <= pos && end <= line.second;
    };
    // A line cut in pieces before and after: too long to be laid out whole.
    const auto stillCut = [&](const std::pair<std::size_t, std::size_t>& line) {
        return std::min(line.second, shift(line.second)) - line.first > WholeLineBytes;
    };
    if (line_.first != TextStore::npos) {
        if (line_.first > end)
            line_ = {shift(line_.first), shift(line_.second)};
        else if (sameLine(line_))
            line_.second = shift(line_.second);
        else if (line_.second >= pos)
            line_.first = TextStore::npos;
    }
    std::map<std::size_t, Cached> kept;
    for (auto& [start, cached] : cache_) {
        auto& [chunk, line, laid] = cached;
        if (line.second < pos) {
            kept.emplace_hint(kept.end(), start, std::move(cached));
            continue;
        }
        if (line.first > end) {
            // A later line: only its place changes.
            chunk = {shift(chunk.start), shift(chunk.end)};
            line = {shift(line.first), shift(line.second)};
            kept.emplace_hint(kept.end(), chunk.start, std::move(cached));
            continue;
        }
        if (sameLine(line) && stillCut(line) && chunk.start + ChunkBytes + BreakSearch <= pos) {
            line.second = shift(line.second);
            kept.emplace_hint(kept.end(), start, std::move(cached));
            continue;
        }
        cachedBytes_ -= chunk.end - chunk.start;
    }
    cache_ = std::move(kept);
    if (preeditAt_ >= end)
        preeditAt_ = shift(preeditAt_);
    else if (preeditAt_ > pos)
        preeditAt_ = pos + inserted;
}

std::pair<std::size_t, std::size_t> TextLayout::ScanLine(std::size_t pos) const
{
    const std::size_t lf = store_.FindBack(pos, '\n');
    const std::size_t start = lf == TextStore::npos ? 0 : lf + 1;
    const std::size_t cr = store_.Find(pos, '\r');
    return {start, cr == TextStore::npos ? store_.Size() : cr};
}

std::pair<std::size_t, std::size_t> TextLayout::LineSpan(std::size_t pos) const
{
    if (line_.first != TextStore::npos && line_.first <= pos && pos <= line_.second)
        return line_;
    // A piece laid out on the line knows where it starts and ends.
    auto it = cache_.upper_bound(pos);
    if (it != cache_.begin()) {
        const auto& line = std::prev(it)->second.line;
        if (line.first <= pos && pos <= line.second)
            return line_ = line;
    }
    return line_ = ScanLine(pos);
}

std::size_t TextLayout::Boundary(std::size_t lineStart, std::size_t lineEnd, std::size_t k) const
{
    const std::size_t target = lineStart + k * ChunkBytes;
    if (k == 0 || target >= lineEnd)
        return std::min(target, lineEnd);
    const AnsiString before = store_.Text(target - BreakSearch, BreakSearch);
    const std::size_t space = before.find_last_of(' ');
    return space == AnsiString::npos ? target : target - BreakSearch + space + 1;
}

TextLayout::Chunk TextLayout::ChunkAt(std::size_t pos) const
{
    const auto [start, end] = LineSpan(pos);
    if (end - start <= WholeLineBytes)
        return {start, end};
    const std::size_t pieces = (end - start - 1) / ChunkBytes; // boundaries inside the line
    std::size_t k = std::min((pos - start) / ChunkBytes, pieces);
    std::size_t next = k < pieces ? Boundary(start, end, k + 1) : end;
    if (k < pieces && pos >= next) {
        ++k;
        next = k < pieces ? Boundary(start, end, k + 1) : end;
    }
    return {Boundary(start, end, k), next};
}

TextLayout::ChunkLayoutPtr TextLayout::Layout(const Chunk& chunk) const
{
    auto found = cache_.find(chunk.start);
    if (found != cache_.end())
        return found->second.laid;
    const std::size_t bytes = chunk.end - chunk.start;
    if (cache_.size() >= CacheEntries || cachedBytes_ + bytes > CacheBytes) {
        cache_.clear();
        cachedBytes_ = 0;
    }
    const auto line = LineSpan(chunk.start);

    auto laid = std::make_shared<ChunkLayout>();
    laid->preedit = HasPreedit() && chunk.start <= preeditAt_ && preeditAt_ <= chunk.end &&
                    ChunkAt(preeditAt_).start == chunk.start;
    laid->rows = typesetter_.Lay(store_.Text(chunk.start, bytes),
                                 laid->preedit ? static_cast<int>(preeditAt_ - chunk.start) : -1,
                                 width_, wrap_);
    cachedBytes_ += bytes;
    cache_[chunk.start] = {chunk, line, laid};
    return laid;
}

int TextLayout::ToLayout(const Chunk& chunk, std::size_t pos) const
{
    int index = static_cast<int>(pos - chunk.start);
    if (Layout(chunk)->preedit && pos > preeditAt_)
        index += preeditLength_;
    return index;
}

std::size_t TextLayout::FromLayout(const Chunk& chunk, int index) const
{
    if (Layout(chunk)->preedit) {
        const int at = static_cast<int>(preeditAt_ - chunk.start);
        if (index > at)
            index = std::max(at, index - preeditLength_);
    }
    return std::min(chunk.start + static_cast<std::size_t>(std::max(index, 0)), chunk.end);
}

TextLayout::Row TextLayout::RowAt(std::size_t pos) const
{
    const Chunk chunk = ChunkAt(pos);
    const Paragraph& rows = *Layout(chunk)->rows;
    const int row = rows.RowOf(ToLayout(chunk, pos));
    return {chunk.start, row < 0 ? rows.RowCount() - 1 : row};
}

std::size_t TextLayout::RowStart(const Row& row) const
{
    const Chunk chunk = ChunkAt(row.chunk);
    return FromLayout(chunk, Layout(chunk)->rows->RowStart(row.line));
}

std::size_t TextLayout::RowEnd(const Row& row) const
{
    const Chunk chunk = ChunkAt(row.chunk);
    return FromLayout(chunk, Layout(chunk)->rows->RowEnd(row.line));
}

bool TextLayout::Wraps(const Row& row) const
{
    const Chunk chunk = ChunkAt(row.chunk);
    return RowEnd(row) < chunk.end || chunk.end < LineSpan(chunk.start).second;
}

int TextLayout::RowHeight(const Row& row) const
{
    return static_cast<int>(std::ceil(Layout(ChunkAt(row.chunk))->rows->RowHeight(row.line)));
}

double TextLayout::RowY(const Row& row) const
{
    return Layout(ChunkAt(row.chunk))->rows->RowY(row.line);
}

bool TextLayout::NextRow(Row& row) const
{
    const Chunk chunk = ChunkAt(row.chunk);
    if (row.line + 1 < Layout(chunk)->rows->RowCount()) {
        ++row.line;
        return true;
    }
    const std::size_t lineEnd = LineSpan(row.chunk).second;
    if (chunk.end == lineEnd) {
        if (lineEnd == store_.Size())
            return false;
        row = {lineEnd + 2, 0};
    } else {
        row = {chunk.end, 0};
    }
    return true;
}

bool TextLayout::PreviousRow(Row& row) const
{
    if (row.line > 0) {
        --row.line;
        return true;
    }
    if (row.chunk == 0)
        return false;
    const bool lineStart = store_.At(row.chunk - 1) == '\n';
    const Chunk previous = ChunkAt(row.chunk - (lineStart ? 2 : 1));
    row = {previous.start, Layout(previous)->rows->RowCount() - 1};
    return true;
}

std::size_t TextLayout::PositionInRow(const Row& row, double x) const
{
    const Chunk chunk = ChunkAt(row.chunk);
    std::size_t pos = FromLayout(chunk, Layout(chunk)->rows->IndexAt(row.line, x));
    // The end of a row that wraps is the start of the next one: stay before it, on
    // this row.
    if (pos == RowEnd(row) && Wraps(row) && pos > RowStart(row))
        pos = PreviousChar(store_, pos);
    return pos;
}

double TextLayout::XOf(std::size_t pos) const
{
    const Chunk chunk = ChunkAt(pos);
    const ChunkLayoutPtr laid = Layout(chunk);
    const Paragraph& rows = *laid->rows;
    int index = ToLayout(chunk, pos);
    if (laid->preedit && pos == preeditAt_)
        index += preeditCursor_;
    const int row = rows.RowOf(index);
    return rows.XOf(row < 0 ? rows.RowCount() - 1 : row, index);
}
