// The memo's controller alone, with no widget and no system: its commands on the text, the
// caret and the selection, what it tells its view of each change, and the rows laid out from
// the font's widths as the Windows memo lays them out. The same source runs on Linux and,
// under wine, on Windows.
#include "memocontroller.h"
#include "widthparagraph.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What the view was told, in order: "change 3-1+2" (at 3, 1 byte removed, 2 inserted),
// "caret" (shown), "caret held" (set where the view stays).
class RecordingView : public MemoController::View
{
public:
    std::vector<std::string> told;

    void TextChanging(std::size_t pos, std::size_t removed) override
    {
        changing_ = "change " + std::to_string(pos) + "-" + std::to_string(removed);
    }
    void TextChanged(std::size_t, std::size_t, std::size_t inserted, bool) override
    {
        told.push_back(changing_ + "+" + std::to_string(inserted));
    }
    void CaretSet(bool, bool show) override { told.push_back(show ? "caret" : "caret held"); }

private:
    std::string changing_;
};

// Every character 10 px wide, rows of 16 px, tabs every 40 px.
WidthTypesetter TenPixels()
{
    WidthTypesetter::Metrics metrics;
    metrics.widths.fill(10);
    metrics.rowHeight = 16;
    metrics.tabDistance = 40;
    WidthTypesetter typesetter;
    typesetter.SetMetrics(metrics);
    return typesetter;
}

// One step: a command of the key table (with its Shift and its text), or one of these.
struct Step
{
    enum What
    {
        Key,
        Select, // anchor `at`, caret `to`
        MoveTo, // the selection dropped at `at`
        Undo,
        Redo
    };
    What what = Key;
    Command command = Command::None;
    bool shift = false;
    std::u16string text;
    std::size_t at = 0, to = 0;
};
using Steps = std::vector<Step>;

Step KeyStep(Command command, bool shift = false, std::u16string text = {})
{
    return {Step::Key, command, shift, std::move(text), 0, 0};
}
Step SelectStep(std::size_t anchor, std::size_t caret)
{
    return {Step::Select, Command::None, false, {}, anchor, caret};
}
Step MoveStep(std::size_t at)
{
    return {Step::MoveTo, Command::None, false, {}, at, 0};
}
const Step UndoStep{Step::Undo, Command::None, false, {}, 0, 0};
const Step RedoStep{Step::Redo, Command::None, false, {}, 0, 0};

struct Case
{
    const char* name;
    std::string text;
    Steps steps;
    std::string after;
    std::size_t anchor, caret;
    int width = 300;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

const std::string Two = "ab cd\r\nef";

const Case Cases[] = {
    {"right steps over a CR LF at once",
     Two,
     {SelectStep(5, 5), KeyStep(Command::Right)},
     Two,
     7,
     7},
    {"shift+left selects back", Two, {SelectStep(2, 2), KeyStep(Command::Left, true)}, Two, 2, 1},
    {"a selection is kept off the middle of a CR LF", Two, {SelectStep(6, 6)}, Two, 5, 5},
    {"typing replaces the selection, and is one step with what follows",
     Two,
     {SelectStep(0, 2), KeyStep(Command::Type, false, u"x"), KeyStep(Command::Type, false, u"y"),
      UndoStep},
     Two,
     2,
     2},
    {"a character the code page lacks types as ?",
     Two,
     {KeyStep(Command::Type, false, u"\u65E5")},
     "?ab cd\r\nef",
     1,
     1},
    {"backspace takes a CR LF whole",
     Two,
     {SelectStep(7, 7), KeyStep(Command::Backspace)},
     "ab cdef",
     5,
     5},
    {"delete at the end does nothing",
     Two,
     {SelectStep(9, 9), KeyStep(Command::Delete)},
     Two,
     9,
     9},
    {"ctrl+backspace takes the word before",
     Two,
     {SelectStep(5, 5), KeyStep(Command::DeleteWordLeft)},
     "ab \r\nef",
     3,
     3},
    {"return breaks the line with CR LF, undone and redone",
     Two,
     {SelectStep(1, 1), KeyStep(Command::Return), UndoStep, RedoStep},
     "a\r\nb cd\r\nef",
     3,
     3},
    {"a selection moved on: one step, the caret after it",
     Two,
     {SelectStep(0, 2), MoveStep(5)},
     " cdab\r\nef",
     5,
     5},
    {"moved on, undone: the caret where it was dropped",
     Two,
     {SelectStep(0, 2), MoveStep(5), UndoStep},
     Two,
     5,
     5},
    {"moved back, undone and redone",
     Two,
     {SelectStep(3, 5), MoveStep(0), UndoStep, RedoStep},
     "cdab \r\nef",
     2,
     2},
    {"typing after a move joins it",
     Two,
     {SelectStep(3, 5), MoveStep(0), KeyStep(Command::Type, false, u"x"), UndoStep},
     Two,
     0,
     0},
    {"dropped on itself: nothing moves, the selection ends",
     Two,
     {SelectStep(0, 5), MoveStep(2)},
     Two,
     5,
     5},
    // Rows of 5 characters: "abc d" "efgh " "ij" wraps after the spaces.
    {"down keeps the column on the row below",
     "abc defgh ij",
     {SelectStep(2, 2), KeyStep(Command::Down)},
     "abc defgh ij",
     6,
     6,
     50},
    {"end of a wrapped row stops before its space",
     "abc defgh ij",
     {SelectStep(0, 0), KeyStep(Command::RowEnd)},
     "abc defgh ij",
     3,
     3,
     50},
    {"a word wider than the row breaks where it no longer fits",
     "abcdefghij",
     {SelectStep(0, 0), KeyStep(Command::Down), KeyStep(Command::RowEnd)},
     "abcdefghij",
     8,
     8,
     40},
};

class Commands : public testing::TestWithParam<Case>
{};

TEST_P(Commands, LeaveTheTextAndTheSelection)
{
    const Case& c = GetParam();
    RecordingView view;
    const WidthTypesetter typesetter = TenPixels();
    MemoController controller(view, typesetter);
    controller.Layout().SetWidth(c.width);
    controller.Assign(c.text);
    for (const Step& step : c.steps) {
        switch (step.what) {
        case Step::Key:
            // A key that is no edit is a move here.
            if (!controller.EditByKey(step.command, step.text))
                controller.Move(step.command, step.shift);
            break;
        case Step::Select:
            controller.SetSelection(step.at, step.to);
            break;
        case Step::MoveTo:
            controller.MoveSelection(step.at);
            break;
        case Step::Undo:
            controller.Undo();
            break;
        case Step::Redo:
            controller.Redo();
            break;
        }
    }
    EXPECT_EQ(controller.Store().Text(), c.after);
    EXPECT_EQ(controller.Anchor(), c.anchor);
    EXPECT_EQ(controller.Caret(), c.caret);
}

INSTANTIATE_TEST_SUITE_P(Controller, Commands, testing::ValuesIn(Cases));

TEST(Controller, TellsTheViewOfEachChange)
{
    // Each change is told before and after, then the caret; a selection set where the view
    // stays says so.
    RecordingView view;
    const WidthTypesetter typesetter = TenPixels();
    MemoController controller(view, typesetter);
    controller.Layout().SetWidth(300);
    controller.Assign("ab cd");
    controller.SelectInView(0, 2);
    controller.MoveSelection(5);
    controller.Undo();
    EXPECT_FALSE(controller.EditByKey(Command::Copy, {}));
    EXPECT_EQ(view.told, (std::vector<std::string>{"caret held", "change 0-5+5", "caret",
                                                   "change 0-5+5", "caret"}));
    EXPECT_FALSE(controller.IsModified());
}

// The rows of one line, as [start, end) each, at a width of 50 px (5 characters).
std::vector<std::pair<int, int>> RowsOf(std::string_view text, int width = 50)
{
    const WidthTypesetter typesetter = TenPixels();
    const auto paragraph = typesetter.Lay(text, -1, width, true);
    std::vector<std::pair<int, int>> rows;
    for (int row = 0; row < paragraph->RowCount(); ++row)
        rows.emplace_back(paragraph->RowStart(row), paragraph->RowEnd(row));
    return rows;
}

using Rows = std::vector<std::pair<int, int>>;

TEST(WidthLayout, WrapsAfterSpacesWhichHangPastTheEdge)
{
    EXPECT_EQ(RowsOf(""), (Rows{{0, 0}}));
    EXPECT_EQ(RowsOf("abcde"), (Rows{{0, 5}}));
    EXPECT_EQ(RowsOf("abc defgh ij"), (Rows{{0, 4}, {4, 10}, {10, 12}}));
    EXPECT_EQ(RowsOf("ab      cd"), (Rows{{0, 8}, {8, 10}})); // the spaces stay on the row
    EXPECT_EQ(RowsOf("abcdefghijkl"), (Rows{{0, 5}, {5, 10}, {10, 12}}));
    // A tab goes to the next 40 px: "a\tb" is 50 px wide, "a\tbc" 60.
    EXPECT_EQ(RowsOf("a\tb"), (Rows{{0, 3}}));
    EXPECT_EQ(RowsOf("a\tbc"), (Rows{{0, 2}, {2, 4}}));
}

TEST(WidthLayout, FindsPositionsAndTheirX)
{
    const WidthTypesetter typesetter = TenPixels();
    const auto paragraph = typesetter.Lay("abc defgh ij", -1, 50, true);
    EXPECT_EQ(paragraph->RowOf(4), 1); // a wrap point is the next row's start
    EXPECT_EQ(paragraph->RowOf(12), 2);
    EXPECT_EQ(paragraph->RowOf(13), -1);
    EXPECT_EQ(paragraph->XOf(1, 6), 20);
    EXPECT_EQ(paragraph->IndexAt(1, 24), 6);
    EXPECT_EQ(paragraph->IndexAt(1, 26), 7);
    EXPECT_EQ(paragraph->IndexAt(2, 500), 12);
    EXPECT_EQ(paragraph->RowY(2), 32);
    EXPECT_EQ(paragraph->Height(), 48);
}

} // namespace
