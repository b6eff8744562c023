#pragma once

#include "keycommands.h"
#include "textlayout.h"
#include "textstore.h"

#include <cstddef>

// Where a move puts the caret, from where it is: nothing but the text and its rows.
struct CaretPlace
{
    std::size_t caret = 0;
    std::size_t anchor = 0;
    double wantedX = -1; // where up and down aim (from the text's left edge), once set
};

// `select` keeps the anchor. The page keys move with the view, which is the memo's.
CaretPlace CaretAfter(Command move, bool select, const CaretPlace& from, const TextStore& store,
                      const TextLayout& layout);
