// The editor's engine below the systems' halves: the store of bytes against a plain string,
// the character and word rules, the undo history's steps. The same source runs on Linux
// and, under wine, on Windows.
#include "codepage.h"
#include "textstore.h"
#include "undohistory.h"
#include "wordrules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

TEST(WordRules, SpacesAreUnicodesWhiteSpace)
{
    // Every byte: white space exactly where Unicode (and so Qt) has it in the character the
    // byte stands for: the tab, vertical tab, form feed, the space and the no-break space.
    for (int byte = 0; byte < 256; ++byte) {
        const char ch = static_cast<char>(byte);
        if (ch == '\r' || ch == '\n') {
            EXPECT_EQ(ClassOf(ch), CharClass::LineBreak);
            continue;
        }
        const char16_t unit = Cp1251::ToUnicode(static_cast<unsigned char>(byte));
        const bool space =
            unit == u'\t' || unit == u'\v' || unit == u'\f' || unit == u' ' || unit == u'\u00A0';
        EXPECT_EQ(ClassOf(ch) == CharClass::Space, space) << byte;
    }
}

struct WordCase
{
    const char* name;
    std::string text;
    std::size_t pos, next, previous, wordFrom, wordTo; // Ctrl+Right, Ctrl+Left, a double-click
};

void PrintTo(const WordCase& c, std::ostream* out)
{
    *out << c.name;
}

const WordCase WordCases[] = {
    {"inside a word", "one two", 1, 4, 0, 0, 3},
    {"marks are a word of their own", "a..b", 1, 3, 0, 1, 3},
    {"Cyrillic letters are word letters", "\xEF\xF0\xE8 \xE2\xE5\xF2", 1, 4, 0, 0, 3},
    {"a no-break space is a space",
     "ab\xA0"
     "cd",
     0, 3, 0, 0, 2},
    {"a line break is one stop", "ab\r\ncd", 2, 4, 0, 0, 2},
    {"the start of a line stops a move back", "ab\r\n  cd", 4, 6, 2, 4, 4},
    {"spaces after a word: the word", "ab   ", 4, 5, 0, 0, 2},
};

class WordMoves : public testing::TestWithParam<WordCase>
{};

TEST_P(WordMoves, StopAndTakeWhereQtsEditorsDo)
{
    const WordCase& c = GetParam();
    TextStore store;
    store.Assign(c.text);
    EXPECT_EQ(NextWord(store, c.pos), c.next);
    EXPECT_EQ(PreviousWord(store, c.pos), c.previous);
    const std::size_t lf = c.pos ? c.text.rfind('\n', c.pos - 1) : std::string::npos;
    const std::size_t lineStart = lf == std::string::npos ? 0 : lf + 1;
    const std::size_t cr = c.text.find('\r', c.pos);
    const std::size_t lineEnd = cr == std::string::npos ? c.text.size() : cr;
    const auto [from, to] = WordAt(store, c.pos, lineStart, lineEnd);
    EXPECT_EQ(from, c.wordFrom);
    EXPECT_EQ(to, c.wordTo);
}

INSTANTIATE_TEST_SUITE_P(Engine, WordMoves, testing::ValuesIn(WordCases));

TEST(TextStore, FollowsAPlainString)
{
    // Random edits, undone and redone by their pieces, against the same edits on a
    // plain string; every query of the store agrees with the string after each one.
    std::mt19937 random(12);
    const auto pick = [&random](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound)(random);
    };
    TextStore store;
    // Long enough that positions are looked for over several blocks of counts.
    std::string plain = "first line\r\nsecond\r\n\r\nthird";
    for (int i = 0; i < 2000; ++i)
        plain += "\r\nline " + std::to_string(i);
    const std::string original = plain;
    store.Assign(plain);
    std::vector<std::tuple<std::size_t, TextStore::Pieces, TextStore::Pieces>> done;
    for (int step = 0; step < 3000; ++step) {
        // As the editor edits: never between a CR and its LF, breaks as CR LF.
        const auto off = [&plain](std::size_t at) {
            return at > 0 && at < plain.size() && plain[at] == '\n' ? at - 1 : at;
        };
        const std::size_t pos = off(pick(plain.size()));
        const std::size_t count =
            off(pos + pick(std::min<std::size_t>(plain.size() - pos, 8))) - pos;
        std::string bytes;
        for (std::size_t n = pick(4); n > 0; --n)
            bytes += std::array<const char*, 5>{"x", "y", " ", "\r\n", "\xE6"}[pick(4)];
        if (pick(9) == 0 && !done.empty()) {
            // Undo the last edit and redo it.
            const auto& [at, removed, inserted] = done.back();
            store.Replace(at, TextStore::SizeOf(inserted), removed);
            store.Replace(at, TextStore::SizeOf(removed), inserted);
        } else {
            TextStore::Pieces removed = store.Slice(pos, count);
            const TextStore::Pieces inserted = store.Add(bytes);
            store.Replace(pos, count, inserted);
            plain.replace(pos, count, bytes);
            done.emplace_back(pos, std::move(removed), inserted);
        }
        ASSERT_EQ(store.Size(), plain.size());
        ASSERT_EQ(store.Text(), plain);
        const std::size_t at = pick(plain.size());
        const std::size_t lf = plain.find('\n', at), back = at ? plain.rfind('\n', at - 1) : 0;
        ASSERT_EQ(store.Find(at, '\n'), lf == std::string::npos ? TextStore::npos : lf);
        ASSERT_EQ(store.FindBack(at, '\n'),
                  at == 0 || back == std::string::npos ? TextStore::npos : back);
        const auto lfs =
            static_cast<std::size_t>(std::count(plain.begin(), plain.begin() + at, '\n'));
        ASSERT_EQ(store.CountLf(at), lfs);
        if (at < plain.size()) {
            ASSERT_EQ(store.At(at), plain[at]);
            if (plain[at] != '\n') {
                ASSERT_EQ(store.PositionOfChar(at - lfs), at);
            }
        }
    }
    // Undone to the start, the text is what it was.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        const auto& [at, removed, inserted] = *it;
        store.Replace(at, TextStore::SizeOf(inserted), removed);
    }
    ASSERT_EQ(store.Text(), original);
}

// One change as the editor makes it, or something between two changes.
struct Change
{
    enum What
    {
        Type,      // `bytes` typed at `pos`, replacing `count` bytes
        Backspace, // the byte before `pos`
        Delete,    // the byte at `pos`
        Replace,   // `count` bytes at `pos` become `bytes`, a paste say
        Save,
        Undo,
        Redo
    };
    // The defaults let a row name only what its change needs: {C::Save}, or {C::Backspace, 3}.
    Change(What what, std::size_t pos = 0, std::size_t count = 0, std::string bytes = {})
        : what(what), pos(pos), count(count), bytes(std::move(bytes))
    {}
    What what;
    std::size_t pos, count;
    std::string bytes;
};
using Changes = std::vector<Change>;

struct UndoCase
{
    const char* name;
    Changes changes;
    std::vector<std::string> undone; // the text after each undo, to the start
    bool modified;                   // whether the text reads as modified at the end
};

void PrintTo(const UndoCase& c, std::ostream* out)
{
    *out << c.name;
}

using C = Change;
// Every case starts from "abc"; the steps join as in Qt's own editors.
const UndoCase UndoCases[] = {
    {"a run of typing is one step",
     Changes{{C::Type, 3, 0, "d"}, {C::Type, 4, 0, "e"}},
     {"abc"},
     true},
    {"typing elsewhere is a step of its own",
     Changes{{C::Type, 3, 0, "d"}, {C::Type, 0, 0, "e"}},
     {"abcd", "abc"},
     true},
    {"typing over a selection is a step, and typing on joins it",
     Changes{{C::Type, 3, 0, "d"}, {C::Type, 2, 2, "x"}, {C::Type, 3, 0, "y"}},
     {"abcd", "abc"},
     true},
    {"a run of Backspace is one step",
     Changes{{C::Backspace, 3}, {C::Backspace, 2}},
     {"abc"},
     true},
    {"a run of Delete is one step", Changes{{C::Delete, 0}, {C::Delete, 0}}, {"abc"}, true},
    {"deleting typed text and then text as set are two steps",
     Changes{{C::Type, 3, 0, "d"}, {C::Backspace, 4}, {C::Backspace, 3}},
     {"abc", "abcd", "abc"},
     true},
    {"typing after Backspace is a step",
     Changes{{C::Backspace, 3}, {C::Type, 2, 0, "x"}},
     {"ab", "abc"},
     true},
    {"typing right after a paste joins it",
     Changes{{C::Replace, 3, 0, "pp"}, {C::Type, 5, 0, " "}},
     {"abc"},
     true},
    {"a paste that ends in a line break takes no typing",
     Changes{{C::Replace, 3, 0, "p\r\n"}, {C::Type, 6, 0, "x"}},
     {"abcp\r\n", "abc"},
     true},
    {"a save ends the run",
     Changes{{C::Type, 3, 0, "d"}, {C::Save}, {C::Type, 4, 0, "e"}},
     {"abcd", "abc"},
     true},
    {"typing after an undo is a step: its bytes follow no step's",
     Changes{{C::Type, 3, 0, "d"}, {C::Type, 0, 0, "e"}, {C::Undo}, {C::Type, 4, 0, "f"}},
     {"abcd", "abc"},
     true},
    {"undone and redone back to the save point",
     Changes{{C::Type, 3, 0, "d"}, {C::Save}, {C::Undo}, {C::Redo}},
     {"abc"},
     false},
    {"undone past the save point", Changes{{C::Type, 3, 0, "d"}, {C::Save}, {C::Undo}}, {}, true},
    // The save point's steps are gone: as many new ones do not bring it back.
    {"two steps, save, undo twice, two new steps",
     Changes{{C::Type, 3, 0, "d"},
             {C::Type, 0, 0, "e"},
             {C::Save},
             {C::Undo},
             {C::Undo},
             {C::Type, 1, 0, "x"},
             {C::Type, 0, 0, "y"}},
     {"axbc", "abc"},
     true},
};

class UndoSteps : public testing::TestWithParam<UndoCase>
{};

TEST_P(UndoSteps, JoinAsInQtsEditors)
{
    const Changes& changes = GetParam().changes;
    TextStore store;
    store.Assign("abc");
    UndoHistory history;
    const auto apply = [&store](std::size_t pos, const TextStore::Pieces& removed,
                                const TextStore::Pieces& inserted) {
        store.Replace(pos, TextStore::SizeOf(removed), inserted);
    };
    for (const Change& change : changes) {
        std::size_t pos = change.pos, count = change.count;
        std::string bytes = change.bytes;
        auto origin = UndoHistory::Origin::Other;
        switch (change.what) {
        case Change::Save:
            history.SetModified(false);
            continue;
        case Change::Undo: {
            const UndoHistory::Step& edit = history.Undo();
            apply(edit.pos, edit.inserted, edit.removed);
            continue;
        }
        case Change::Redo: {
            const UndoHistory::Step& edit = history.Redo();
            apply(edit.pos, edit.removed, edit.inserted);
            continue;
        }
        case Change::Type:
            origin = UndoHistory::Origin::Typing;
            break;
        case Change::Backspace:
            origin = UndoHistory::Origin::Delete;
            --pos;
            count = 1;
            break;
        case Change::Delete:
            origin = UndoHistory::Origin::Delete;
            count = 1;
            break;
        case Change::Replace:
            break;
        }
        const TextStore::Pieces inserted = store.Add(bytes);
        TextStore::Pieces removed = store.Slice(pos, count);
        history.Record({.pos = pos, .removed = removed, .inserted = inserted, .origin = origin},
                       store);
        apply(pos, removed, inserted);
    }
    EXPECT_EQ(history.IsModified(), GetParam().modified);
    std::vector<std::string> texts;
    while (history.CanUndo()) {
        const UndoHistory::Step& edit = history.Undo();
        apply(edit.pos, edit.inserted, edit.removed);
        texts.push_back(store.Text());
    }
    EXPECT_EQ(texts, GetParam().undone);
}

INSTANTIATE_TEST_SUITE_P(Engine, UndoSteps, testing::ValuesIn(UndoCases));

} // namespace
