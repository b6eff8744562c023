// The memo's controller alone, with no widget: its commands on the text, the caret and the
// selection, and what it tells its view of each change.
#include "memocontroller.h"

#include <QGuiApplication>
#include <QTest>

class TestController : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void viewIsTold();
};

namespace {

// What the view was told, in order: "change 3-1+2" (at 3, 1 byte removed, 2 inserted),
// "caret" (shown), "caret held" (set where the view stays).
class RecordingView : public MemoController::View
{
public:
    QStringList told;

    void TextChanging(std::size_t pos, std::size_t removed) override
    {
        changing_ = QString("change %1-%2").arg(pos).arg(removed);
    }
    void TextChanged(std::size_t, std::size_t, std::size_t inserted, bool) override
    {
        told << changing_ + QString("+%1").arg(inserted);
    }
    void CaretSet(bool, bool show) override { told << (show ? "caret" : "caret held"); }

private:
    QString changing_;
};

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
    QString text;
    std::size_t at = 0, to = 0;
};
using Steps = std::vector<Step>;

Step KeyStep(Command command, bool shift = false, QString text = {})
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

} // namespace

Q_DECLARE_METATYPE(Steps)

void TestController::commands_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");

    const QByteArray two = "ab cd\r\nef";
    QTest::newRow("right steps over a CR LF at once")
        << two << Steps{SelectStep(5, 5), KeyStep(Command::Right)} << two << 7 << 7;
    QTest::newRow("shift+left selects back")
        << two << Steps{SelectStep(2, 2), KeyStep(Command::Left, true)} << two << 2 << 1;
    QTest::newRow("a selection is kept off the middle of a CR LF")
        << two << Steps{SelectStep(6, 6)} << two << 5 << 5;
    QTest::newRow("typing replaces the selection, and is one step with what follows")
        << two
        << Steps{SelectStep(0, 2), KeyStep(Command::Type, false, "x"),
                 KeyStep(Command::Type, false, "y"), UndoStep}
        << two << 2 << 2;
    QTest::newRow("a character the code page lacks types as ?")
        << two << Steps{KeyStep(Command::Type, false, QString(QChar(0x65E5)))}
        << QByteArray("?ab cd\r\nef") << 1 << 1;
    QTest::newRow("backspace takes a CR LF whole")
        << two << Steps{SelectStep(7, 7), KeyStep(Command::Backspace)} << QByteArray("ab cdef") << 5
        << 5;
    QTest::newRow("delete at the end does nothing")
        << two << Steps{SelectStep(9, 9), KeyStep(Command::Delete)} << two << 9 << 9;
    QTest::newRow("ctrl+backspace takes the word before")
        << two << Steps{SelectStep(5, 5), KeyStep(Command::DeleteWordLeft)}
        << QByteArray("ab \r\nef") << 3 << 3;
    QTest::newRow("return breaks the line with CR LF, undone and redone")
        << two << Steps{SelectStep(1, 1), KeyStep(Command::Return), UndoStep, RedoStep}
        << QByteArray("a\r\nb cd\r\nef") << 3 << 3;
    QTest::newRow("a selection moved on: one step, the caret after it")
        << two << Steps{SelectStep(0, 2), MoveStep(5)} << QByteArray(" cdab\r\nef") << 5 << 5;
    QTest::newRow("moved on, undone: the caret where it was dropped")
        << two << Steps{SelectStep(0, 2), MoveStep(5), UndoStep} << two << 5 << 5;
    QTest::newRow("moved back, undone and redone")
        << two << Steps{SelectStep(3, 5), MoveStep(0), UndoStep, RedoStep}
        << QByteArray("cdab \r\nef") << 2 << 2;
    QTest::newRow("typing after a move joins it")
        << two << Steps{SelectStep(3, 5), MoveStep(0), KeyStep(Command::Type, false, "x"), UndoStep}
        << two << 0 << 0;
    QTest::newRow("dropped on itself: nothing moves, the selection ends")
        << two << Steps{SelectStep(0, 5), MoveStep(2)} << two << 5 << 5;
}

void TestController::commands()
{
    QFETCH(QByteArray, text);
    QFETCH(Steps, steps);
    RecordingView view;
    MemoController controller(view);
    controller.Layout().SetFont(QFont());
    controller.Layout().SetWidth(300);
    controller.Assign(text.toStdString());
    for (const Step& step : steps) {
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
    QTEST(QByteArray::fromStdString(controller.Store().Text()), "after");
    QTEST(int(controller.Anchor()), "anchor");
    QTEST(int(controller.Caret()), "caret");
}

void TestController::viewIsTold()
{
    // Each change is told before and after, then the caret; a selection set where the view
    // stays says so.
    RecordingView view;
    MemoController controller(view);
    controller.Layout().SetFont(QFont());
    controller.Layout().SetWidth(300);
    controller.Assign("ab cd");
    controller.SelectInView(0, 2);
    controller.MoveSelection(5);
    controller.Undo();
    QVERIFY(!controller.EditByKey(Command::Copy, {}));
    QCOMPARE(view.told,
             QStringList({"caret held", "change 0-5+5", "caret", "change 0-5+5", "caret"}));
    QVERIFY(!controller.IsModified());
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication application(argc, argv); // fonts for the rows; no widget
    TestController test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_controller.moc"
