#pragma once

#include "ansistring.h"

#include <cstddef>
#include <optional>
#include <string_view>

// The reading rules of a DAXO text file: the text ends at the first zero byte; a CR
// LF pair stays, a lone CR or a lone LF becomes CR LF (so LF CR is two breaks);
// every other byte passes unchanged.
AnsiString ApplyReadingRules(std::string_view bytes);

// True when `text` already follows the reading rules (no zero byte, no lone CR or LF).
bool FollowsReadingRules(std::string_view text);

// The reading rules over bytes that come piece by piece, as a file is read: whether
// they follow the rules as they are, and the size of the text the rules make of them,
// known as soon as each piece is in, so that a read can stop there.
class ReadingRulesScan
{
public:
    void Add(std::string_view piece);
    // As FollowsReadingRules(every piece added, one after another).
    bool Follows() const { return follows_ && !afterCr_; }
    // As ApplyReadingRules(every piece added).size(): a CR counts as its pair whatever
    // comes next, since a lone one becomes CR LF too.
    std::size_t TextSize() const { return size_; }
    // Where the first zero byte is among the bytes added, counted from the first: the text
    // ends there; nothing when there is none.
    std::optional<std::size_t> ZeroAt() const { return zeroAt_; }

private:
    std::size_t size_ = 0;
    std::size_t added_ = 0; // bytes added before the zero byte, or in all
    std::optional<std::size_t> zeroAt_;
    bool follows_ = true;
    bool afterCr_ = false; // the last byte added is a CR
};
