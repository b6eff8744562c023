#pragma once

#include "textlayout.h"
#include "textstore.h"

#include <cstddef>
#include <optional>
#include <utility>

// What the mouse selects by after a double-click (whole words) or a third click (whole
// lines), as Qt's editors extend a selection so made: one rule for both systems' memos.
class ClickUnits
{
public:
    using Span = std::pair<std::size_t, std::size_t>;

    // A double-click took `word` (empty: it took nothing, and extends by nothing). A line
    // a third click took just before stays the one extended by.
    void WordTaken(Span word)
    {
        byWords_ = word.first != word.second;
        words_ = word;
    }
    // A third click takes the caret's line with its break (even when keys moved the caret
    // since the double-click); only a line it took is extended by: the empty last line is
    // not.
    Span TakeLine(const TextLayout& layout, const TextStore& store, std::size_t caret);
    // A press without Shift: characters again.
    void Clear() { byWords_ = byLines_ = false; }
    // The word and the line follow the text as a cursor on them would: what is removed takes
    // their ends to the change, what is inserted there goes before them unless they keep
    // their place.
    void TextChanged(std::size_t pos, std::size_t removed, std::size_t inserted, bool keepStart);
    bool Any() const { return byWords_ || byLines_; }

    // The anchor and caret a press with Shift, or a move, at `pos` makes; `x` is the pointer's
    // place across the text, as the layout counts it. None where the selection stays.
    std::optional<Span> ExtendTo(const TextLayout& layout, const TextStore& store, std::size_t pos,
                                 double x) const;

private:
    std::optional<Span> ByWords(const TextLayout& layout, const TextStore& store, std::size_t pos,
                                double x) const;

    bool byWords_ = false, byLines_ = false;
    Span words_{}, lines_{};
};

// The line at `pos` with its line break, if it has one: what a third click takes.
ClickUnits::Span LineWithBreak(const TextLayout& layout, const TextStore& store, std::size_t pos);
