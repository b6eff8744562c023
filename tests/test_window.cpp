// The window as its resource builds it: places, texts, fonts, keys, scrolling, the
// error box, and a resource that cannot be applied.
#include "exceptions.h"
#include "memoeditor.h"
#include "qtext.h"
#include "support/parsereason.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <stdexcept>

// Shows the program's main form and checks it against the values stored in its resource: expected
// places, texts, fonts and options are largely read from there, so an edit of the resource carries
// the expectations along. Slots ending in _data fill tables, whose rows Qt Test feeds one at a
// time to the slot of the same name. Where an action opens a modal dialog, the answer is scripted
// before the action, which does not return until the dialog closes. The tests share the globals
// Application and Form1, so a test must not leave its form or handlers behind for the next.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void windowFrame();
    void controls_data();
    void controls();
    void label();
    void memoSettings();
    void dialogSettings();
    void icon();
    void focusAndTabCycle();
    void tabInMemoMovesFocus();
    void keysThatClose_data();
    void keysThatClose();
    void returnAndSpacePressFocusedButton();
    void resizingMovesNothing();
    void errorBox_data();
    void errorBox();
    void brokenResource_data();
    void brokenResource();
    void accessibleNames();
    void accessibleWindow();
    void completionAnnounced();
    void keptOnScreen_data();
    void keptOnScreen();
    void startUpStopsOnABrokenResource();
};

namespace {

// A form whose resource is missing from the program.
class TMissingForm : public TForm
{
public:
    using TForm::TForm;
    static const TFormClass ClassInfo;
};

const TFormClass TMissingForm::ClassInfo{"TMissingForm", {}, {}};

// Its resource (tests/data) is not JSON.
class TBrokenForm : public TForm
{
public:
    using TForm::TForm;
    static const TFormClass ClassInfo;
};

const TFormClass TBrokenForm::ClassInfo{"TBrokenForm", {}, {}};

// Start-up with a form that cannot be built: the error box says why, and nothing half
// built is left behind.
template <class Form> void StartUpStops(const QString& message)
{
    // Counted beforehand because Application may own other components; only the difference shows
    // whether the failed form was left registered.
    const int forms = Application->ComponentCount();
    Form* form = nullptr;
    MessageBoxSeen seen;
    ModalScript script;
    // Queued before CreateForm: the error box is modal, so nothing after that call runs until the
    // script has pressed OK.
    script.Then(PressOk(&seen));
    Application->CreateForm(form);
    QVERIFY(script.Done());
    // Expected texts carry "…" where the JSON library's own wording would stand, so the comparison
    // rests on the place of the error and not on how the library phrases it.
    QCOMPARE(WithoutParseReason(seen.text), message);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // Both traces are checked, the caller's pointer and the owner's count, since clearing one
    // would not prove the other was undone.
    QCOMPARE(form, nullptr);
    QCOMPARE(Application->ComponentCount(), forms);
}

// The font a control shows as its resource stores it: its own, or the form's.
void CompareStoredFont(const QFont& font, const QString& component)
{
    // An absent "Font" reads as an empty object, which is how a control that takes the form's font
    // is told from one with its own.
    QJsonObject stored = StoredProperties(component)["Font"].toObject();
    if (stored.isEmpty())
        stored = StoredProperties()["Font"].toObject();
    // The stored height may carry a sign, while Qt's pixel size is positive: -13 and 13 both
    // expect 13 pixels.
    QCOMPARE(font.pixelSize(), std::abs(stored["Height"].toInt()));
    // A font without "Style" gives an empty array here, so the checks below then expect a plain
    // font.
    const QJsonArray style = stored["Style"].toArray();
    QCOMPARE(font.bold(), style.contains("fsBold"));
    QCOMPARE(font.italic(), style.contains("fsItalic"));
    QCOMPARE(font.underline(), style.contains("fsUnderline"));
}

} // namespace

void TestWindow::windowFrame()
{
    ShownForm form;
    QCOMPARE(form.Window()->windowTitle(), StoredText({}, "Caption"));
    // The stored place is that of the whole window with its frame, so it is compared with
    // frameGeometry() and not with the client area.
    QCOMPARE(form.Window()->frameGeometry(), StoredPlace());
    QVERIFY(form.Window()->isWindow());
    const Qt::WindowFlags flags = form.Window()->windowFlags();
    QVERIFY(!(flags & Qt::FramelessWindowHint));
    QCOMPARE(form.Window()->parentWidget(), nullptr);
    QCOMPARE(form->PixelsPerInch(), StoredProperties()["PixelsPerInch"].toInt());
    QCOMPARE(form->TextHeight(), StoredProperties()["TextHeight"].toInt());
    QCOMPARE(ClientWidgetOf(Form1)->backgroundRole(), QPalette::Button);
}

void TestWindow::controls_data()
{
    // Every control of the resource but the label (sized to its text, see label()), by the
    // Qt widget of its class; a class missing here fails its row.
    const std::map<QString, QString> widgetClasses = {
        {"TButton", "QPushButton"}, {"TBitBtn", "QPushButton"}, {"TMemo", "MemoEditor"}};
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("qtClass");
    QTest::addColumn<QString>("text");
    for (const auto& [name, className] : StoredComponents()) {
        const QJsonObject properties = StoredProperties(name);
        if (!properties.contains("Left") || className == "TLabel")
            continue; // no control (a dialog), or the label
        // The lookup may fail; the row is still added, with a "(none: …)" text in place of the
        // class name. No widget inherits from that, so controls() fails and prints the text,
        // naming the class to add to the table.
        const auto widgetClass = widgetClasses.find(className);
        QStringList lines;
        for (const QJsonValue& line : properties["Lines"].toArray())
            lines += line.toString();
        // The close kind's own caption where none is stored.
        const QString text = properties.contains("Caption")    ? properties["Caption"].toString()
                             : properties["Kind"] == "bkClose" ? "&Close"
                                                               : lines.join('\n');
        // The expected text has three sources: a stored caption, "&Close" for a bkClose button
        // without one, or the stored lines joined by line feeds, which is empty when there are
        // none.
        QTest::newRow(qPrintable(name)) << name
                                        << (widgetClass != widgetClasses.end()
                                                ? widgetClass->second
                                                : "(none: " + className + " is not in the table)")
                                        << text;
    }
}

void TestWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, qtClass);
    QFETCH(QString, text);

    ShownForm form;
    // FindComponent also finds components that are no controls, such as the dialogs; for those, or
    // for an unknown name, the cast gives null and the next check stops the test.
    auto* control = dynamic_cast<TControl*>(form->FindComponent(name.toStdString()));
    QVERIFY(control);
    QWidget* widget = WidgetOf(control);
    QVERIFY2(widget->inherits(qtClass.toLatin1()), qPrintable(qtClass));
    QCOMPARE(widget->objectName(), name);
    QCOMPARE(widget->parentWidget(), ClientWidgetOf(Form1));
    QCOMPARE(widget->geometry(), StoredPlace(name));
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), text);
    else
        QCOMPARE(ShownText(), text);
    // A button without a stored "Default" reads as false, so this also catches a push button that
    // Qt made the default by itself.
    if (auto* button = qobject_cast<QPushButton*>(widget))
        QCOMPARE(button->isDefault(), StoredProperties(name)["Default"].toBool());
    CompareStoredFont(widget->font(), name);
}

void TestWindow::label()
{
    ShownForm form;
    auto* label = qobject_cast<QLabel*>(WidgetOf(form->Label1));
    QVERIFY(label);
    QCOMPARE(label->text(), PromptText());
    // Caption holds text in the program's code page, so it is converted before it is compared with
    // Qt's.
    QCOMPARE(FromAnsi(form->Label1->Caption), label->text());
    QCOMPARE(label->pos(), StoredPlace("Label1").topLeft());
    QCOMPARE(label->size(), label->sizeHint()); // sized to its text
    CompareStoredFont(label->font(), "Label1");
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);

    // A new caption shows at once, and the label fits it.
    const QSize before = label->size();
    form->Label1->Caption = ToAnsi("Преобразования завершены!");
    QCOMPARE(label->text(), QString("Преобразования завершены!"));
    QCOMPARE(label->size(), label->sizeHint());
    // The new text is shorter than the prompt, which shows that the label shrinks as well as
    // grows.
    QVERIFY(label->width() < before.width());
}

void TestWindow::memoSettings()
{
    ShownForm form;
    MemoEditor* editor = EditorOf(form->Memo1);
    QCOMPARE(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!editor->WantTabs);
    QVERIFY(!editor->ReadOnly);
    QVERIFY(ShownText().isEmpty());
    QVERIFY(!EditorOf(form->Memo1)->IsModified());

    // Return inserts a line break; typing sets the modified mark.
    editor->setFocus();
    QTest::keyClicks(editor, "ab");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "c");
    // Return is stored as the pair CR LF, so three typed letters and one Return give five
    // characters.
    QCOMPARE(EditorOf(form->Memo1)->Text(), AnsiString("ab\r\nc"));
    QVERIFY(EditorOf(form->Memo1)->IsModified());

    // A line wider than the memo wraps: the caret at its end is in a row of its own.
    QTest::keyClicks(editor, QString(" word").repeated(40));
    // "ab\r\nc" puts the second line's start at offset 4 (a 0, b 1, CR 2, LF 3, c 4). Without
    // wrapping, the caret's row would still begin at 4 after the 200 added characters; a later
    // start means the line was broken into rows.
    QVERIFY(editor->RowAround(editor->Caret()).first > 4);
}

void TestWindow::dialogSettings()
{
    ShownForm form;
    // Names in the resource are looked up with at(), which throws for one not listed here, so a
    // new option stored for a dialog needs an entry in this table too.
    const std::map<QString, TOpenOption> options = {
        {"ofOverwritePrompt", TOpenOption::ofOverwritePrompt},
        {"ofHideReadOnly", TOpenOption::ofHideReadOnly},
        {"ofFileMustExist", TOpenOption::ofFileMustExist},
        {"ofEnableSizing", TOpenOption::ofEnableSizing}};
    // The casts give both list elements one type: the save dialog is a TOpenDialog as well, so the
    // same checks serve both.
    for (TOpenDialog* dialog : {static_cast<TOpenDialog*>(form->OpenDialog1),
                                static_cast<TOpenDialog*>(form->SaveDialog1)}) {
        const QJsonObject stored = StoredProperties(QString::fromStdString(dialog->Name()));
        QCOMPARE(FromAnsi(dialog->Filter), stored["Filter"].toString());
        QCOMPARE(dialog->FilterIndex, stored["FilterIndex"].toInt());
        TOpenOptions storedOptions;
        for (const QJsonValue& option : stored["Options"].toArray())
            storedOptions.insert(options.at(option.toString()));
        QVERIFY(dialog->Options == storedOptions);
        // Properties the resource leaves out read as empty strings, so these lines also check that
        // the dialog's own defaults are empty.
        QCOMPARE(FromAnsi(dialog->Title), stored["Title"].toString());
        // Unlike the title and the filter, the folder is read as UTF-8 and not through the code
        // page.
        QCOMPARE(QString::fromStdString(dialog->InitialDir), stored["InitialDir"].toString());
        QCOMPARE(FromAnsi(dialog->DefaultExt), stored["DefaultExt"].toString());
        QVERIFY(dialog->FileName.empty());
    }
    QVERIFY(dynamic_cast<TSaveDialog*>(form->SaveDialog1));
    // Since a save dialog is also an open dialog, the opposite cast must fail here, or the two
    // fields could hold the same class unnoticed.
    QVERIFY(!dynamic_cast<TSaveDialog*>(form->OpenDialog1));
}

void TestWindow::icon()
{
    ShownForm form;
    const QIcon icon = form.Window()->windowIcon();
    QVERIFY(!icon.isNull());
    // Every size a desktop shows, none of them scaled from another by the desktop.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                 qPrintable(QString::number(size)));
    const QImage image = icon.pixmap(32, 32).toImage();
    // Both pictures are brought to one format first, because images of the same look but different
    // formats may not compare equal.
    QCOMPARE(
        image.convertToFormat(QImage::Format_ARGB32),
        QImage(QFINDTESTDATA("../resources/MAINICON.xpm")).convertToFormat(QImage::Format_ARGB32));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    // Smooth scaling would blend neighbouring pixels into extra shades and push the count past 16;
    // two colours or fewer would mean a blank or nearly blank picture.
    QVERIFY(colours.size() > 2 && colours.size() <= 16);

    // The close button shows its glyph as drawn.
    const QImage glyph(":/glyphs/bkClose");
    QVERIFY(!glyph.isNull());
    // The cast is unchecked and relies on the close button being a QPushButton, which controls()
    // verifies for its class.
    const QIcon closeIcon = static_cast<QPushButton*>(WidgetOf(form->bbClose))->icon();
    QCOMPARE(closeIcon.pixmap(glyph.size()).toImage().convertToFormat(QImage::Format_ARGB32),
             glyph.convertToFormat(QImage::Format_ARGB32));
}

void TestWindow::focusAndTabCycle()
{
    // The first in the stored order has the focus at start; Tab goes round in that order,
    // Shift+Tab back.
    ShownForm form;
    QList<QWidget*> order;
    for (const QString& name : StoredTabOrder())
        order += WidgetOf(dynamic_cast<TControl*>(form->FindComponent(name.toStdString())));
    // With a single entry, the loops below would pass without the focus ever moving.
    QVERIFY(order.size() > 1);
    // Polled, because focus arrives only once the window system has activated the window.
    QTRY_COMPARE(QApplication::focusWidget(), order.front());
    // Runs one step past the last entry to prove the wrap: with four entries i goes 1, 2, 3, 4,
    // and 4 % 4 is the first again.
    for (qsizetype i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i % order.size()]);
    }
    // The first loop ended on the first entry, so one Shift+Tab must wrap to the last; the walk
    // then goes down to index 0.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
}

void TestWindow::tabInMemoMovesFocus()
{
    ShownForm form;
    form->Memo1->SetFocus();
    QTest::keyClicks(EditorOf(form->Memo1), "x");
    QTest::keyClick(EditorOf(form->Memo1), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), WidgetOf(form->Button2));
    // The text is still just "x": Tab moved the focus and put no tab character into the memo.
    QCOMPARE(EditorOf(form->Memo1)->Text(), AnsiString("x"));
}

void TestWindow::keysThatClose_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Return at start") << "bbClose" << int(Qt::Key_Return) << 0;
    QTest::newRow("Space at start") << "bbClose" << int(Qt::Key_Space) << 0;
    QTest::newRow("Alt+C in the memo") << "Memo1" << int(Qt::Key_C) << int(Qt::AltModifier);
    QTest::newRow("Alt+C on Button2") << "Button2" << int(Qt::Key_C) << int(Qt::AltModifier);
    // With a button focused, the shortcut letter works without Alt. In the memo the same key is
    // text, which returnAndSpacePressFocusedButton() checks.
    QTest::newRow("C on Button1") << "Button1" << int(Qt::Key_C) << 0;
}

void TestWindow::keysThatClose()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);

    ShownForm form;
    // Text and the modified mark are both set so that a question about unsaved work would have its
    // reason to appear.
    form->Memo1->Lines->Text = "unsaved";
    form->Memo1->Modified = true;
    auto* target = dynamic_cast<TWinControl*>(form->FindComponent(focus.toStdString()));
    target->SetFocus();
    QTRY_COMPARE(QApplication::focusWidget(), WidgetOf(target));
    const QString text = key == Qt::Key_C && !modifiers ? "c" : "";
    QTest::keyClick(WidgetOf(target), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Closing asks nothing, even with unsaved text.
    QTRY_VERIFY(!form.Window()->isVisible());
    // A hidden window alone would not prove that nothing was asked; a question box still open
    // would show up here.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestWindow::returnAndSpacePressFocusedButton()
{
    ShownForm form;
    int clicks = 0;
    // Replaces the handler the resource assigned, so a press only counts. A failed QVERIFY leaves
    // just this lambda, before the increment, and the count compared below then comes out short.
    form->Button1->OnClick = [&clicks](TObject* sender) {
        QVERIFY(sender == Form1->Button1);
        ++clicks;
    };
    form->Button1->SetFocus();
    QTest::keyClick(WidgetOf(form->Button1), Qt::Key_Return);
    // The keypad's Enter is a key of its own in Qt, distinct from Return, and has to press the
    // button too.
    QTest::keyClick(WidgetOf(form->Button1), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(WidgetOf(form->Button1), Qt::Key_Space);
    QCOMPARE(clicks, 3);
    // C in the memo is text, not the close button.
    form->Memo1->SetFocus();
    QTest::keyClick(EditorOf(form->Memo1), Qt::Key_C, Qt::NoModifier);
    QVERIFY(form.Window()->isVisible());
    QCOMPARE(EditorOf(form->Memo1)->Text(), AnsiString("c"));
}

void TestWindow::resizingMovesNothing()
{
    ShownForm form;
    auto* area = qobject_cast<QScrollArea*>(form.Window());
    QVERIFY(area);
    std::vector<std::pair<QWidget*, QRect>> places;
    // The list's type is spelled out because the fields point to different classes and could not
    // be deduced as one.
    for (TControl* control : std::initializer_list<TControl*>{
             form->Label1, form->bbClose, form->Button1, form->Memo1, form->Button2})
        places.emplace_back(WidgetOf(control), WidgetOf(control)->geometry());
    const QSize memoSize = WidgetOf(form->Memo1)->size();

    // One size larger than the form, one too small for its controls, and then the stored size
    // again, to show that nothing drifted on the way.
    for (QSize size : {QSize(900, 700), QSize(200, 150), QSize(513, 403)}) {
        form.Window()->resize(size);
        QTRY_COMPARE(form.Window()->size(), size);
        for (const auto& [widget, geometry] : places)
            QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(WidgetOf(form->Memo1)->size(), memoSize);
        // The controls reach as far as the close button's far corner: 408 + 75 = 483 across and
        // 328 + 25 = 353 down. The sizes tried are below both limits or below neither, so one flag
        // serves both scroll bars; a size short in one direction only would need two.
        const bool smaller = size.width() < 483 || size.height() < 353;
        QTRY_COMPARE(area->verticalScrollBar()->isVisible(), smaller);
        QTRY_COMPARE(area->horizontalScrollBar()->isVisible(), smaller);
    }

    // Scrolled, the controls keep their places on the client area.
    form.Window()->resize(200, 150);
    QTRY_VERIFY(area->verticalScrollBar()->isVisible());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    // Scrolling moves the client widget under the view, so a control's geometry, being relative to
    // that widget, stays the same.
    QCOMPARE(WidgetOf(form->bbClose)->geometry(), QRect(408, 328, 75, 25));
    // Unscrolled, the button would lie at 328, far below a window 150 high; mapped to the window
    // it now falls inside, so the scrolling did bring it into reach.
    QVERIFY(WidgetOf(form->bbClose)->mapTo(form.Window(), QPoint(0, 0)).y() < 150);
}

// "kind" picks the throw statement in errorBox(), so the numbers here and the cases there must
// stay in step. The expected texts also fix the closing period: it is added where the message has
// none, and not doubled where it has one.
void TestWindow::errorBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("platform error") << 0 << "Cannot open file \"/x\". No such file or directory.";
    QTest::newRow("ending in a period") << 1 << "Already complete.";
    QTest::newRow("standard exception") << 2 << "vector::at.";
    QTest::newRow("out of memory") << 3 << "Out of memory.";
    QTest::newRow("not an exception") << 4 << "Unknown error.";
}

void TestWindow::errorBox()
{
    QFETCH(int, kind);
    QFETCH(QString, text);

    ShownForm form;
    form->Memo1->Lines->Text = "kept";
    // Thrown from a click handler, the exception has to be caught and shown before it can travel
    // on through Qt's event dispatch, which does not support that. Each case throws, so none falls
    // through to the next.
    form->Button1->OnClick = [kind](TObject*) {
        switch (kind) {
        case 0:
            throw EFOpenError("/x", "No such file or directory");
        case 1:
            throw Exception("Already complete.");
        case 2:
            throw std::out_of_range("vector::at");
        case 3:
            throw std::bad_alloc();
        default:
            // An int derives from no exception class and has no message, so the box can only give
            // the general text.
            throw 42;
        }
    };
    MessageBoxSeen seen;
    ModalScript script;
    script.Then(PressOk(&seen));
    Click(form->Button1);
    QVERIFY(script.Done());
    COMPARE_ERROR_BOX(seen, text);
    // The program goes on as before.
    QVERIFY(form.Window()->isVisible());
    QCOMPARE(EditorOf(form->Memo1)->Text(), AnsiString("kept"));
}

// "change" is the old text and the new one with "|" between them, split in brokenResource();
// neither part may hold a "|" itself. The old text must match the resource byte for byte, spaces
// and quotes included.
void TestWindow::brokenResource_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown class") << QByteArray("\"TMemo\"|\"TRichEdit\"")
                                   << "Resource TEST, Memo1: unknown class \"TRichEdit\"";
    QTest::newRow("unknown property") << QByteArray("\"WordWrap\"|\"WordWrapping\"")
                                      << "Resource TEST, Memo1: unknown property \"WordWrapping\"";
    QTest::newRow("unknown handler") << QByteArray("\"Button2Click\"|\"Button3Click\"")
                                     << "Resource TEST, Button2: unknown handler \"Button3Click\"";
    QTest::newRow("wrong value") << QByteArray("\"ssNone\"|\"ssSome\"")
                                 << "Resource TEST, Memo1: unknown value \"ssSome\"";
    QTest::newRow("field of another class")
        << QByteArray("\"TBitBtn\"|\"TButton\"")
        << "Resource TEST, bbClose: the field bbClose is not of class TButton";
    QTest::newRow("missing component")
        << QByteArray("\"Memo1\"|\"Memo2\"") << "Resource TEST: no component for the field Memo1";
    // The extra component goes in at the head of the list with its own comma, so the JSON stays
    // valid and the complaint is about the missing field, not about parsing.
    QTest::newRow("component without a field")
        << QByteArray("\"components\": [|\"components\": [{\"class\": \"TButton\", \"name\": "
                      "\"Button3\"},")
        << "Resource TEST, Button3: the class TForm1 publishes no field Button3";
    // Without quotes the name is a bare word, which JSON does not allow. The line and column
    // follow the layout of the resource, so reformatting its first lines changes this expectation.
    QTest::newRow("not JSON") << QByteArray("\"Form1\"|Form1")
                              << "Resource TEST: parse error at line 3, column 13: …";
}

void TestWindow::brokenResource()
{
    QFETCH(QByteArray, change);
    QFETCH(QString, message);

    QFile file(":/forms/TFORM1");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray resource = file.readAll();
    const QList<QByteArray> parts = change.split('|');
    // If the resource no longer held the old text, the replacement would do nothing and the form
    // would load unbroken; this names the stale row at once.
    QVERIFY(resource.contains(parts[0]));
    // Replaces each occurrence, so a renamed component also changes wherever the same quoted name
    // is referred to.
    resource.replace(parts[0], parts[1]);

    TForm1 form(nullptr);
    try {
        // Load is called directly and not through CreateForm, so the exception reaches this test
        // instead of the error box. "TEST" is the resource name that the messages then begin with.
        form.Load(TForm1::ClassInfo, resource.toStdString(), "TEST");
        QFAIL("the broken resource was applied");
    } catch (const EResourceError& error) {
        QCOMPARE(WithoutParseReason(QString::fromStdString(error.Message)), message);
    }
}

void TestWindow::accessibleNames()
{
    ShownForm form;
    const auto name = [](TControl* control) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(WidgetOf(control));
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    // The "&" that marks the shortcut in "&Close" must not reach the spoken name.
    QCOMPARE(name(form->bbClose), QString("Close"));
    QCOMPARE(name(form->Button1), QString("Открыть Daxo"));
    QCOMPARE(name(form->Button2), QString("Изменить данные"));
    QCOMPARE(name(form->Label1), QString("Введите новые данные о флексе:"));
    QCOMPARE(name(form->Memo1), QString("Введите новые данные о флексе:"));
    QCOMPARE(name(Form1), QString("Ovrestal"));
    // The label then says the work is done; the editor is still named by the prompt.
    QVERIFY(RunCommand(form->Button2, CancelFileDialog()).dialogShown);
    // Even a cancelled dialog leaves the completed text in the label, so no file is needed. The
    // memo's name must not be read from the label's current caption, or it would change along with
    // it.
    QCOMPARE(name(form->Label1), CompletedText);
    QCOMPARE(name(form->Memo1), QString("Введите новые данные о флексе:"));
}

void TestWindow::accessibleWindow()
{
    ShownForm form;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.Window());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window); // a frame to AT-SPI
    QCOMPARE(window->text(QAccessible::Name), QString("Ovrestal"));
}

namespace {

// What screen readers were told: the names of the notifications that showed, and the
// names the watched object took.
QObject* watched = nullptr;
QStringList notified;
QStringList renamed;

// Qt takes a plain function pointer as its handler, which cannot carry captured state; hence the
// file-level variables it writes to.
void RecordEvent(QAccessibleEvent* event)
{
    QAccessibleInterface* accessible = event->accessibleInterface();
    if (!accessible)
        return;
    if (event->type() == QAccessible::ObjectShow && accessible->role() == QAccessible::Notification)
        notified += accessible->text(QAccessible::Name);
    // Limited to the watched label, since other objects may change their names during the same
    // command.
    if (event->type() == QAccessible::NameChanged && event->object() == watched)
        renamed += accessible->text(QAccessible::Name);
}

} // namespace

void TestWindow::completionAnnounced()
{
    ShownForm form;
    watched = WidgetOf(form->Label1);
    // The lists outlive a test run, so they are emptied before the handler starts to fill them.
    notified.clear();
    renamed.clear();
    // As when a screen reader is on: Qt then hands every event to the installed handler.
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    const bool wasActive = platform->isActive();
    // Nothing between here and the restoring below may use QVERIFY or QCOMPARE: a failure returns
    // at once and would leave the handler and the active state in place for later tests. The
    // outcome is therefore kept and checked afterwards.
    const auto previous = QAccessible::installUpdateHandler(RecordEvent);
    platform->setActive(true);
    const CommandOutcome outcome = RunCommand(form->Button2, CancelFileDialog());
    platform->setActive(wasActive);
    QAccessible::installUpdateHandler(previous);
    QVERIFY(outcome.dialogShown);
    QCOMPARE(LabelText(), CompletedText);
    // Spoken wherever the focus is, as a notification; and the label's name follows.
    QCOMPARE(notified, QStringList{CompletedText});
    // Comparing whole lists also catches an announcement made twice.
    QCOMPARE(renamed, QStringList{CompletedText});
}

void TestWindow::keptOnScreen_data()
{
    // The rows assume a free area that starts at 0, 0 and holds at least 705 by 517 pixels, the
    // far corner of the "inside" row (192 + 513, 114 + 403).
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<QRect>("shown");
    QTest::newRow("inside") << QRect(192, 114, 513, 403) << QRect(192, 114, 513, 403);
    // QRect's right() is the last pixel inside, left + width - 1, hence 512 for a width of 513. On
    // a free area 800 wide, right() is 799: the window asked for at 699 must show at 287, and 287
    // + 512 = 799. The bottom row works the same way with 402 for 403.
    QTest::newRow("past the right edge")
        << QRect(free.right() - 100, 114, 513, 403) << QRect(free.right() - 512, 114, 513, 403);
    QTest::newRow("past the bottom")
        << QRect(192, free.bottom() - 50, 513, 403) << QRect(192, free.bottom() - 402, 513, 403);
    QTest::newRow("above and left") << QRect(-300, -20, 513, 403) << QRect(0, 0, 513, 403);
    // A window that cannot fit is cut down to the free area and moved to its corner, not merely
    // shifted.
    QTest::newRow("larger than the screen")
        << QRect(10, 10, free.width() + 200, free.height() + 100) << free;
}

void TestWindow::keptOnScreen()
{
    QFETCH(QRect, placed);
    QFETCH(QRect, shown);
    // Created by hand and not through ShownForm, because the place under test has to be set before
    // the window is first shown.
    Application->CreateForm(Form1);
    QVERIFY(Form1);
    const std::unique_ptr<TForm1> owned(Form1); // its owner lets go of it
    Form1->SetBounds(placed.x(), placed.y(), placed.width(), placed.height());
    Form1->Show();
    QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(Form1)));
    // Read only after the window is exposed, when its frame and final place are known.
    QCOMPARE(WidgetOf(Form1)->frameGeometry(), shown);
    // Cleared before the owning pointer deletes the form at the end of the scope, so the global
    // does not dangle.
    Form1 = nullptr;
}

void TestWindow::startUpStopsOnABrokenResource()
{
    StartUpStops<TMissingForm>("Resource TMISSINGFORM not found.");
    // A failed check inside StartUpStops returns only from that function, so the failure has to be
    // asked for here to stop this test too.
    if (QTest::currentTestFailed())
        return;
    // Where the JSON is broken, then what the JSON library says is wrong.
    StartUpStops<TBrokenForm>("Resource TBROKENFORM: parse error at line 2, column 32: …");
}

OVRESTAL_TEST_MAIN(TestWindow)
#include "test_window.moc"
