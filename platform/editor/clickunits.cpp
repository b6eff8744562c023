#include "clickunits.h"

#include "wordrules.h"

#include <algorithm>

ClickUnits::Span LineWithBreak(const TextLayout& layout, const TextStore& store, std::size_t pos)
{
    const auto [start, end] = layout.LineSpan(pos);
    return {start, end < store.Size() ? end + 2 : end};
}

ClickUnits::Span ClickUnits::TakeLine(const TextLayout& layout, const TextStore& store,
                                      std::size_t caret)
{
    lines_ = LineWithBreak(layout, store, caret);
    byLines_ = lines_.first != lines_.second;
    return lines_;
}

void ClickUnits::TextChanged(std::size_t pos, std::size_t removed, std::size_t inserted,
                             bool keepStart)
{
    for (std::size_t* end : {&words_.first, &words_.second, &lines_.first, &lines_.second}) {
        if (*end > pos + removed || (*end >= pos && !keepStart))
            *end = std::max(*end, pos + removed) - removed + inserted;
        else if (*end >= pos)
            *end = pos;
    }
    byWords_ = byWords_ && words_.first != words_.second;
    byLines_ = byLines_ && lines_.first != lines_.second;
}

std::optional<ClickUnits::Span> ClickUnits::ExtendTo(const TextLayout& layout,
                                                     const TextStore& store, std::size_t pos,
                                                     double x) const
{
    if (!byLines_)
        return byWords_ ? ByWords(layout, store, pos, x) : std::nullopt;
    // Within the line taken, that line; else from it to the start (or past the end) of the
    // line at `pos`.
    const auto [from, to] = lines_;
    if (pos >= from && pos <= to)
        return lines_;
    const auto [start, past] = LineWithBreak(layout, store, pos);
    return Span{pos < from ? to : from, pos < from ? start : past};
}

std::optional<ClickUnits::Span> ClickUnits::ByWords(const TextLayout& layout,
                                                    const TextStore& store, std::size_t pos,
                                                    double x) const
{
    // Within the word taken, that word; else from it to the start or the end of the word
    // under the pointer, whichever is nearer, when the pointer is over that word on its row;
    // elsewhere the selection stays as it is.
    const auto [wordFrom, wordTo] = words_;
    if (pos >= wordFrom && pos <= wordTo)
        return words_;
    const auto [lineStart, lineEnd] = layout.LineSpan(pos);
    const auto classAt = [&store](std::size_t at) { return ClassOf(store.At(at)); };
    if (pos == lineStart || (pos == lineEnd && classAt(pos - 1) != CharClass::Word))
        return std::nullopt;
    const std::size_t from =
        std::max(lineStart, PreviousWord(store, pos < lineEnd ? pos + 1 : pos));
    if (from >= lineEnd)
        return std::nullopt;
    std::size_t to = from;
    const CharClass kind = classAt(from) == CharClass::Mark ? CharClass::Mark : CharClass::Word;
    while (to < lineEnd && classAt(to) == kind)
        ++to;
    if (to == from || !(layout.RowAt(from) == layout.RowAt(to)))
        return std::nullopt;
    const double fromX = layout.XOf(from), toX = layout.XOf(to);
    if (x < fromX || x > toX)
        return std::nullopt;
    return Span{pos < wordTo ? wordTo : wordFrom, x - fromX < toX - x ? from : to};
}
