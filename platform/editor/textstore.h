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
    // How many LF bytes lie before `pos`.
    std::size_t CountLf(std::size_t pos) const;
    // The byte of a character position that counts each CR LF as one character (as a
    // screen reader counts): the inverse of pos - CountLf(pos).
    std::size_t PositionOfChar(std::size_t charPos) const;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    std::string_view View(const Piece& piece) const;
    // The piece holding byte `pos` (the last one for pos == Size()) and its start.
    std::size_t PieceAt(std::size_t pos, std::size_t& pieceStart) const;
    std::size_t LfIn(std::size_t index) const;
    void Renumber(std::size_t from);

    void AssignOriginal(std::string_view bytes);

    // The text as set, in one of the two.
    AnsiString original_;
    ReadBuffer read_;
    std::string_view originalBytes_;
    AnsiString added_;
    Pieces pieces_;
    std::vector<std::size_t> starts_;      // of each piece in the text
    mutable std::vector<std::size_t> lfs_; // LF bytes in each piece, npos when not counted
    mutable std::pair<std::size_t, std::size_t> lastCount_{npos, 0}; // CountLf's last answer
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
