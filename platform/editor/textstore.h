#pragma once

#include "ansistring.h"
#include "readbuffer.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

// The editor's bytes as a piece table: the text as it was set stays where it is, and
// what is typed later is appended to a second buffer, so setting a large text costs
// no copy and an edit anywhere costs no move. Neither buffer ever changes what it
// holds, so a piece stays valid for as long as the store lives: undo keeps pieces,
// not copies.
class TextStore
{
public:
    struct Piece
    {
        bool added = false; // in the buffer of typed bytes, else in the text as set
        std::size_t start = 0, size = 0;
    };
    using Pieces = std::vector<Piece>;

    // The text becomes the store's whole content; earlier pieces lose their meaning.
    void Assign(AnsiString text);
    void Assign(ReadBuffer text);

    std::size_t Size() const { return size_; }
    char At(std::size_t pos) const;
    AnsiString Text(std::size_t pos, std::size_t count) const;
    AnsiString Text() const { return Text(0, size_); }

    // Calls f(std::string_view) on each stretch of [pos, pos + count), in order.
    template <class F> void ForEach(std::size_t pos, std::size_t count, F&& f) const;

    // The bytes as pieces, to be put back by Replace.
    Pieces Slice(std::size_t pos, std::size_t count) const;
    // Pieces of new bytes, appended to the buffer of typed ones.
    Pieces Add(std::string_view bytes);
    // [pos, pos + count) becomes `pieces`.
    void Replace(std::size_t pos, std::size_t count, const Pieces& pieces);
    static std::size_t SizeOf(const Pieces& pieces);
    // The byte at `offset` within a piece.
    char ByteOf(const Piece& piece, std::size_t offset) const { return View(piece)[offset]; }

    // The first `ch` at or after `pos`, looking at no more than `limit` bytes; npos if none.
    std::size_t Find(std::size_t pos, char ch, std::size_t limit = npos) const;
    // The last `ch` before `pos`; npos if none.
    std::size_t FindBack(std::size_t pos, char ch) const;
    // How many LF bytes lie before `pos`: the line `pos` is in. In logarithmic time, as a
    // screen reader asks it of every change.
    std::size_t CountLf(std::size_t pos) const;
    // The byte of a character position that counts each CR LF as one character (as a
    // screen reader counts): the inverse of pos - CountLf(pos), in logarithmic time.
    std::size_t PositionOfChar(std::size_t charPos) const;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    // The LF bytes of one buffer counted by blocks, as far as they were asked for: a
    // buffer never changes what it holds (the typed one only grows), so a count stays
    // true for as long as the buffer lives.
    class LfBlocks
    {
    public:
        void Clear() { before_.assign(1, 0); }
        // LF bytes in bytes[0, pos).
        std::size_t Before(std::string_view bytes, std::size_t pos);
        // The first place in bytes[from, to] with `chars` other bytes than LF between it
        // and `from`; `to` when there is none.
        std::size_t AfterChars(std::string_view bytes, std::size_t from, std::size_t to,
                               std::size_t chars);

    private:
        static constexpr std::size_t Block = 4096;
        void CountTo(std::string_view bytes, std::size_t block);
        std::vector<std::size_t> before_{0}; // LF bytes before each block counted
    };

    std::string_view View(const Piece& piece) const;
    std::string_view Buffer(bool added) const;
    LfBlocks& LfsOf(bool added) const { return added ? addedLfs_ : originalLfs_; }
    // LF bytes in the first `count` bytes of the piece.
    std::size_t LfsIn(const Piece& piece, std::size_t count) const;
    // The piece holding byte `pos` (the last one for pos == Size()) and its start.
    std::size_t PieceAt(std::size_t pos, std::size_t& pieceStart) const;
    void Renumber(std::size_t from);

    void AssignOriginal(std::string_view bytes);

    // The text as set, in one of the two.
    AnsiString original_;
    ReadBuffer read_;
    std::string_view originalBytes_;
    AnsiString added_;
    Pieces pieces_;
    std::vector<std::size_t> starts_;   // of each piece in the text
    std::vector<std::size_t> lfs_;      // LF bytes in each piece
    std::vector<std::size_t> lfStarts_; // LF bytes before each piece
    mutable LfBlocks originalLfs_, addedLfs_;
    std::size_t size_ = 0;
};

template <class F> void TextStore::ForEach(std::size_t pos, std::size_t count, F&& f) const
{
    if (count == 0)
        return;
    std::size_t start = 0;
    for (std::size_t i = PieceAt(pos, start); i < pieces_.size() && count != 0; ++i) {
        std::string_view bytes = View(pieces_[i]).substr(pos - start);
        bytes = bytes.substr(0, count);
        f(bytes);
        count -= bytes.size();
        start += pieces_[i].size;
        pos = start;
    }
}
