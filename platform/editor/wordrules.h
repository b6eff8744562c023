#pragma once

#include "textstore.h"

#include <cstddef>
#include <utility>

// How the editor steps over characters and words: a CR LF is one character, and a word
// is a run of one class of character, as in Qt's own editors. Positions are byte
// offsets into the store.

enum class CharClass
{
    Space,
    Word,
    Mark, // the marks that end a word: a run of them is a word of its own
    LineBreak
};

CharClass ClassOf(char byte);

// The position after (before) the character at (before) `pos`; a CR LF counts as one.
std::size_t NextChar(const TextStore& store, std::size_t pos);
std::size_t PreviousChar(const TextStore& store, std::size_t pos);
// Where Ctrl+Right and Ctrl+Left go.
std::size_t NextWord(const TextStore& store, std::size_t pos);
std::size_t PreviousWord(const TextStore& store, std::size_t pos);
// The position held within the text and moved off the middle of a CR LF.
std::size_t FixPosition(const TextStore& store, std::size_t pos);
// The word (or run of marks) a double-click at `pos` takes, within the line
// [lineStart, lineEnd); empty on spaces with no word before them.
std::pair<std::size_t, std::size_t> WordAt(const TextStore& store, std::size_t pos,
                                           std::size_t lineStart, std::size_t lineEnd);
