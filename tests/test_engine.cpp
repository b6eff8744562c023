// The editor's engine below Qt: the store of bytes against a plain string, the
// character and word rules, the undo history's steps.
#include "codepage.h"
#include "textstore.h"
#include "undohistory.h"
#include "wordrules.h"

#include <QChar>
#include <QTest>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <tuple>
#include <vector>

class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void spacesAreQtsSpaces();
    void wordMoves_data();
    void wordMoves();
    void storeFollowsAPlainString();
    void undoSteps_data();
    void undoSteps();
};

void TestEngine::spacesAreQtsSpaces()
{
    // Every byte: white space exactly where Qt sees it in the character the byte stands for.
    for (int byte = 0; byte < 256; ++byte) {
        const char ch = static_cast<char>(byte);
        if (ch == '\r' || ch == '\n') {
            QCOMPARE(ClassOf(ch), CharClass::LineBreak);
            continue;
        }
        const bool space = QChar(Cp1251::ToUnicode(static_cast<unsigned char>(byte))).isSpace();
        QVERIFY2((ClassOf(ch) == CharClass::Space) == space, qPrintable(QString::number(byte)));
    }
}

void TestEngine::wordMoves_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("next");     // Ctrl+Right
    QTest::addColumn<int>("previous"); // Ctrl+Left
    QTest::addColumn<int>("wordFrom"); // a double-click
    QTest::addColumn<int>("wordTo");

    QTest::newRow("inside a word") << QByteArray("one two") << 1 << 4 << 0 << 0 << 3;
    QTest::newRow("marks are a word of their own") << QByteArray("a..b") << 1 << 3 << 0 << 1 << 3;
    QTest::newRow("Cyrillic letters are word letters")
        << QByteArray("\xEF\xF0\xE8 \xE2\xE5\xF2") << 1 << 4 << 0 << 0 << 3;
    QTest::newRow("a no-break space is a space") << QByteArray("ab\xA0"
                                                               "cd")
                                                 << 0 << 3 << 0 << 0 << 2;
    QTest::newRow("a line break is one stop") << QByteArray("ab\r\ncd") << 2 << 4 << 0 << 0 << 2;
    QTest::newRow("the start of a line stops a move back")
        << QByteArray("ab\r\n  cd") << 4 << 6 << 2 << 4 << 4;
    QTest::newRow("spaces after a word: the word") << QByteArray("ab   ") << 4 << 5 << 0 << 0 << 2;
}

void TestEngine::wordMoves()
{
    QFETCH(QByteArray, text);
    QFETCH(int, pos);
    TextStore store;
    store.Assign(text.toStdString());
    const auto at = static_cast<std::size_t>(pos);
    QTEST(static_cast<int>(NextWord(store, at)), "next");
    QTEST(static_cast<int>(PreviousWord(store, at)), "previous");
    const auto lineStart = static_cast<std::size_t>(text.left(pos).lastIndexOf('\n') + 1);
    const auto cr = text.indexOf('\r', pos);
    const auto lineEnd = static_cast<std::size_t>(cr < 0 ? text.size() : cr);
    const auto [from, to] = WordAt(store, at, lineStart, lineEnd);
    QTEST(static_cast<int>(from), "wordFrom");
    QTEST(static_cast<int>(to), "wordTo");
}

void TestEngine::storeFollowsAPlainString()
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
        QCOMPARE(store.Size(), plain.size());
        QCOMPARE(store.Text(), plain);
        const std::size_t at = pick(plain.size());
        const std::size_t lf = plain.find('\n', at), back = at ? plain.rfind('\n', at - 1) : 0;
        QCOMPARE(store.Find(at, '\n'), lf == std::string::npos ? TextStore::npos : lf);
        QCOMPARE(store.FindBack(at, '\n'),
                 at == 0 || back == std::string::npos ? TextStore::npos : back);
        const auto lfs =
            static_cast<std::size_t>(std::count(plain.begin(), plain.begin() + at, '\n'));
        QCOMPARE(store.CountLf(at), lfs);
        if (at < plain.size()) {
            QCOMPARE(store.At(at), plain[at]);
            if (plain[at] != '\n')
                QCOMPARE(store.PositionOfChar(at - lfs), at);
        }
    }
    // Undone to the start, the text is what it was.
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        const auto& [at, removed, inserted] = *it;
        store.Replace(at, TextStore::SizeOf(inserted), removed);
    }
    QCOMPARE(store.Text(), original);
}

namespace {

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
    Change(What what, std::size_t pos = 0, std::size_t count = 0, std::string bytes = {})
        : what(what), pos(pos), count(count), bytes(std::move(bytes))
    {}
    What what;
    std::size_t pos, count;
    std::string bytes;
};
using Changes = std::vector<Change>;

} // namespace

Q_DECLARE_METATYPE(Changes)

void TestEngine::undoSteps_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QStringList>("undone"); // the text after each undo, to the start
    QTest::addColumn<bool>("modified");      // whether the text reads as modified at the end

    using C = Change;
    // Every case starts from "abc"; the steps join as in Qt's own editors.
    QTest::newRow("a run of typing is one step")
        << Changes{{C::Type, 3, 0, "d"}, {C::Type, 4, 0, "e"}} << QStringList{"abc"} << true;
    QTest::newRow("typing elsewhere is a step of its own")
        << Changes{{C::Type, 3, 0, "d"}, {C::Type, 0, 0, "e"}} << QStringList{"abcd", "abc"}
        << true;
    QTest::newRow("typing over a selection is a step, and typing on joins it")
        << Changes{{C::Type, 3, 0, "d"}, {C::Type, 2, 2, "x"}, {C::Type, 3, 0, "y"}}
        << QStringList{"abcd", "abc"} << true;
    QTest::newRow("a run of Backspace is one step")
        << Changes{{C::Backspace, 3}, {C::Backspace, 2}} << QStringList{"abc"} << true;
    QTest::newRow("a run of Delete is one step")
        << Changes{{C::Delete, 0}, {C::Delete, 0}} << QStringList{"abc"} << true;
    QTest::newRow("deleting typed text and then text as set are two steps")
        << Changes{{C::Type, 3, 0, "d"}, {C::Backspace, 4}, {C::Backspace, 3}}
        << QStringList{"abc", "abcd", "abc"} << true;
    QTest::newRow("typing after Backspace is a step")
        << Changes{{C::Backspace, 3}, {C::Type, 2, 0, "x"}} << QStringList{"ab", "abc"} << true;
    QTest::newRow("typing right after a paste joins it")
        << Changes{{C::Replace, 3, 0, "pp"}, {C::Type, 5, 0, " "}} << QStringList{"abc"} << true;
    QTest::newRow("a paste that ends in a line break takes no typing")
        << Changes{{C::Replace, 3, 0, "p\r\n"}, {C::Type, 6, 0, "x"}}
        << QStringList{"abcp\r\n", "abc"} << true;
    QTest::newRow("a save ends the run")
        << Changes{{C::Type, 3, 0, "d"}, {C::Save}, {C::Type, 4, 0, "e"}}
        << QStringList{"abcd", "abc"} << true;
    QTest::newRow("typing after an undo is a step: its bytes follow no step's")
        << Changes{{C::Type, 3, 0, "d"}, {C::Type, 0, 0, "e"}, {C::Undo}, {C::Type, 4, 0, "f"}}
        << QStringList{"abcd", "abc"} << true;
    QTest::newRow("undone and redone back to the save point")
        << Changes{{C::Type, 3, 0, "d"}, {C::Save}, {C::Undo}, {C::Redo}} << QStringList{"abc"}
        << false;
    QTest::newRow("undone past the save point")
        << Changes{{C::Type, 3, 0, "d"}, {C::Save}, {C::Undo}} << QStringList{} << true;
    // The save point's steps are gone: as many new ones do not bring it back.
    QTest::newRow("two steps, save, undo twice, two new steps")
        << Changes{{C::Type, 3, 0, "d"}, {C::Type, 0, 0, "e"}, {C::Save}, {C::Undo}, {C::Undo},
                   {C::Type, 1, 0, "x"}, {C::Type, 0, 0, "y"}}
        << QStringList{"axbc", "abc"} << true;
}

void TestEngine::undoSteps()
{
    QFETCH(Changes, changes);
    QFETCH(QStringList, undone);
    QFETCH(bool, modified);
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
    QCOMPARE(history.IsModified(), modified);
    QStringList texts;
    while (history.CanUndo()) {
        const UndoHistory::Step& edit = history.Undo();
        apply(edit.pos, edit.inserted, edit.removed);
        texts << QString::fromStdString(store.Text());
    }
    QCOMPARE(texts, undone);
}

QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
