/*
 * Finds caret stops and double-click ranges by sorting single bytes into four classes and walking
 * the store while the class stays the same. The functions keep no state and only read the store,
 * one byte at a time through At. Line breaks are stepped over as CR LF pairs, which relies on the
 * text holding CR and LF only together.
 */
#include "wordrules.h"

#include <algorithm>
#include <string_view>

CharClass ClassOf(char byte)
{
    // Where char is signed, byte 0xA0 is negative and would miss its case; the cast makes it 160.
    switch (static_cast<unsigned char>(byte)) {
    case '\r':
    case '\n':
        return CharClass::LineBreak;
    // The Windows-1251 bytes whose characters are white space: tab to CR, the space
    // and the no-break space.
    case '\t':
    case '\v':
    case '\f':
    case ' ':
    case 0xA0:
        return CharClass::Space;
    default:
        break;
    }
    static constexpr std::string_view Marks = ".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
    return Marks.find(byte) == std::string_view::npos ? CharClass::Word : CharClass::Mark;
}

namespace {

CharClass ClassAt(const TextStore& store, std::size_t pos)
{
    return ClassOf(store.At(pos));
}

} // namespace

std::size_t NextChar(const TextStore& store, std::size_t pos)
{
    if (pos >= store.Size())
        return store.Size();
    return store.At(pos) == '\r' ? pos + 2 : pos + 1;
}

std::size_t PreviousChar(const TextStore& store, std::size_t pos)
{
    if (pos == 0)
        return 0;
    return store.At(pos - 1) == '\n' ? pos - 2 : pos - 1;
}

std::size_t NextWord(const TextStore& store, std::size_t pos)
{
    const std::size_t size = store.Size();
    if (pos >= size)
        return size;
    const CharClass kind = ClassAt(store, pos);
    if (kind == CharClass::LineBreak)
        return NextChar(store, pos);
    // Passes the run under the caret, then the spaces after it: in "ab  cd" a start at 0 stops at
    // 4. From a space only the second loop moves.
    while (pos < size && kind != CharClass::Space && ClassAt(store, pos) == kind)
        ++pos;
    while (pos < size && ClassAt(store, pos) == CharClass::Space)
        ++pos;
    return pos;
}

std::size_t PreviousWord(const TextStore& store, std::size_t pos)
{
    const std::size_t from = pos;
    while (pos > 0 && ClassAt(store, pos - 1) == CharClass::Space)
        --pos;
    if (pos == 0)
        return 0;
    const CharClass kind = ClassAt(store, pos - 1);
    // In "ab", CR LF, "  cd", a start at 6 skips the indent and stops at 4; a second call from 4
    // crosses the break to 2.
    if (kind == CharClass::LineBreak) // the start of a line is a stop of its own
        return pos != from ? pos : PreviousChar(store, pos);
    while (pos > 0 && ClassAt(store, pos - 1) == kind)
        --pos;
    return pos;
}

std::size_t FixPosition(const TextStore& store, std::size_t pos)
{
    pos = std::min(pos, store.Size());
    // An LF under the position means it lies between CR and LF, so it moves back before the CR.
    if (pos > 0 && pos < store.Size() && store.At(pos) == '\n')
        --pos;
    return pos;
}

std::pair<std::size_t, std::size_t> WordAt(const TextStore& store, std::size_t pos,
                                           std::size_t lineStart, std::size_t lineEnd)
{
    // As a double-click in Qt's editors takes it: the word (or run of marks) that ends
    // at or holds the character after `pos`; nothing on spaces after none.
    if (pos == lineEnd && (pos == lineStart || ClassAt(store, pos - 1) != CharClass::Word))
        return {pos, pos};
    // Starting one past the clicked character lets the backward walk include it. In "ab cd" a
    // click at 2, on the space, starts at 3, drops to 2 and then to 0, giving {0, 2}.
    std::size_t from = pos < lineEnd ? pos + 1 : pos;
    while (from > lineStart && ClassAt(store, from - 1) == CharClass::Space)
        --from;
    const CharClass kind = from > lineStart ? ClassAt(store, from - 1) : CharClass::Space;
    while (from > lineStart && kind != CharClass::Space && ClassAt(store, from - 1) == kind)
        --from;
    std::size_t to = from;
    // If only spaces came before, from is now lineStart and this class is Space, so the range
    // stays empty.
    const CharClass after = to < lineEnd ? ClassAt(store, to) : CharClass::Space;
    while (to < lineEnd && after != CharClass::Space && ClassAt(store, to) == after)
        ++to;
    return {from, to};
}
