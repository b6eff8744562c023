#pragma once

#include "paragraph.h"
#include "textstore.h"

#include <cstddef>
#include <map>
#include <memory>
#include <utility>

// The text in rows: each line is laid out as a paragraph, a long line in pieces of a few
// kilobytes, and only the pieces asked for, so neither a large file nor a long line costs
// more than the rows shown. ChunkLayout-out pieces are kept until an edit changes them or the
// cache is full; whoever holds one keeps it alive, cache or not. The system's half lays
// out each piece (`Typesetter`); the rows, the pieces and their cache are the same on
// every system.
class TextLayout
{
public:
    // A stretch of one line laid out as one paragraph: a whole line, or a piece of a
    // long one.
    struct Chunk
    {
        std::size_t start = 0, end = 0;
    };
    // One row on screen: a line of a chunk's layout.
    struct Row
    {
        std::size_t chunk = 0; // the chunk's start
        int line = 0;
        bool operator==(const Row&) const = default;
    };
    struct ChunkLayout
    {
        std::unique_ptr<const Paragraph> rows;
        bool preedit = false; // holds the preedit text
    };
    using ChunkLayoutPtr = std::shared_ptr<const ChunkLayout>;

    TextLayout(const TextStore& store, const Typesetter& typesetter)
        : store_(store), typesetter_(typesetter)
    {}

    // Each of these lays out everything again (the width only when it changes).
    void SetWidth(int width); // of the text, in pixels
    void SetWrap(bool wrap);
    // The text an input method composes (its typesetter holds it), `length` units shown at
    // `at`, its cursor `cursor` units in; a length of 0 for none.
    void SetPreedit(std::size_t at, int length, int cursor);
    bool HasPreedit() const { return preeditLength_ > 0; }
    int PreeditCursor() const { return preeditCursor_; }
    // The whole text is new, or the font.
    void Reset();
    // The store's [pos, pos + removed) became `inserted` bytes; `lineBreaks` when a line
    // break went or came. Only the pieces the change reaches are laid out again.
    void Replaced(std::size_t pos, std::size_t removed, std::size_t inserted, bool lineBreaks);

    // The line around `pos`: its start and the position of its CR (or the text's end).
    std::pair<std::size_t, std::size_t> LineSpan(std::size_t pos) const;
    Chunk ChunkAt(std::size_t pos) const;
    ChunkLayoutPtr Layout(const Chunk& chunk) const;
    // Between positions in the text and in a chunk's layout (which holds the preedit).
    int ToLayout(const Chunk& chunk, std::size_t pos) const;
    std::size_t FromLayout(const Chunk& chunk, int index) const;

    Row RowAt(std::size_t pos) const;
    std::size_t RowStart(const Row& row) const;
    std::size_t RowEnd(const Row& row) const;
    // Whether the row wraps on into the next one (rather than ending its line).
    bool Wraps(const Row& row) const;
    bool NextRow(Row& row) const;
    bool PreviousRow(Row& row) const;
    int RowHeight(const Row& row) const;
    // The row's top within its chunk's layout.
    double RowY(const Row& row) const;
    // The position nearest x (from the text's left edge) in the row.
    std::size_t PositionInRow(const Row& row, double x) const;
    // The x of a position's cursor, from the text's left edge.
    double XOf(std::size_t pos) const;

private:
    struct Cached
    {
        Chunk chunk;
        std::pair<std::size_t, std::size_t> line; // the chunk's line, as LineSpan
        ChunkLayoutPtr laid;
    };
    std::pair<std::size_t, std::size_t> ScanLine(std::size_t pos) const;
    std::size_t Boundary(std::size_t lineStart, std::size_t lineEnd, std::size_t k) const;

    const TextStore& store_;
    const Typesetter& typesetter_;
    double width_ = 1;
    bool wrap_ = true;
    std::size_t preeditAt_ = 0;
    int preeditLength_ = 0;
    int preeditCursor_ = 0;

    mutable std::map<std::size_t, Cached> cache_; // by chunk start
    mutable std::size_t cachedBytes_ = 0;
    mutable std::pair<std::size_t, std::size_t> line_{TextStore::npos, 0}; // the last LineSpan
};
