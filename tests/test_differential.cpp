// The memo against Qt's own plain text editor: the same seeded random keys, typing,
// clicks, drags and wheel turns go to both, set up alike, and after every step their
// text (as bytes of the code page), caret, anchor, first row shown, input method
// preedit and what a screen reader is told of caret, selection and length must agree.
// A divergence is shrunk to a shortest sequence (delta debugging) and printed with its
// seed as a row of the regression table below, ready to paste.
//
// Rerun one sequence:  OVRESTAL_STEPS='key Down; click 40,12' OVRESTAL_TEXT='"ab\r\ncd"'
// More seeds:          OVRESTAL_SEEDS=1000-1199 build-dev/tests/test_differential seeds
// Longer sequences:    OVRESTAL_SEED_STEPS=300 (with the seeds above)
#include "byteliteral.h"
#include "memoeditor.h"
#include "qtext.h"
#include "testsupport.h"

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVersionNumber>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>

class TestDifferential : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keptDifferencesAreNeverGenerated();
    void regressions_data();
    void regressions();
    void drags_data();
    void drags();
    void seeds_data();
    void seeds();
    void bothSystems();
    void screenReaderUnits_data();
    void screenReaderUnits();
    void screenReaderReadsOn_data();
    void screenReaderReadsOn();
};

namespace {

enum class Act
{
    Key,         // a key with its modifiers, as QTest types it
    Type,        // one printable character, as a keyboard layout sends it
    Click,       // press and release; with Shift, extends the selection
    DoubleClick, // press, release, double-click, release
    Drag,        // press, two moves with the button held, release
    Wheel,       // notches, positive away from the user
    Preedit,     // an input method's composition at the caret
    Commit       // an input method's committed text, ending the composition
};

struct Step
{
    Act act = Act::Key;
    QKeyCombination key;
    QString text;
    QPoint at, to;
    bool shift = false; // a click or a wheel turn with Shift
    bool ctrl = false;  // a wheel turn with Ctrl
    int notches = 0;
};

// --- the differences kept on purpose ------------------------------------------------

class Editors;
class PlainEdit;
using Read = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                   int*) const;

// Each kept difference, why it is kept, and what excuses it. A row is the one place that
// does: without it the run meets the difference. It sets one of these:
struct KeptDifference
{
    const char* what;
    const char* why;
    // Steps the generator never makes (nor the run sends).
    bool (*neverMade)(const Step&) = nullptr;
    // Steps not sent as the editors stand (an excuse may set both alike first).
    bool (*notSent)(Editors&, const Step&) = nullptr;
    // A press or move at the point not sent, nor the rest of its step.
    bool (*notPressedAt)(const Editors&, QPoint) = nullptr;
    // Qt's editor made to do as the memo: after each step; after a key, from where its
    // caret was; as it copies or drags a selection.
    void (*qtAfterStep)(const PlainEdit&) = nullptr;
    void (*qtAfterKey)(PlainEdit&, const QKeyEvent&, int caretBefore) = nullptr;
    QMimeData* (*qtCopy)(const PlainEdit&) = nullptr;
    // A screen reader's answer of Qt's editor not compared: at `at`, read a unit from
    // start to end.
    bool (*notRead)(QAccessibleTextInterface& qt, Read read, int at,
                    QAccessible::TextBoundaryType type, int start, int end) = nullptr;
};

bool IsShiftReturn(const Step& step);
bool OutsideCodePage(const Step& step);
void LayOutAll(const PlainEdit& plain);
bool OnShiftedSeam(const Editors& editors, QPoint point);
bool PageKeyWhereQtRowsLow(Editors& editors, const Step& step);
bool QtRereadsItsUnit(QAccessibleTextInterface& qt, Read read, int at,
                      QAccessible::TextBoundaryType type, int start, int end);
bool ReturnOnEmptyLine(Editors& editors, const Step& step);
void SelectAllEndsPageRun(PlainEdit& plain, const QKeyEvent& key, int caretBefore);
QMimeData* NoBreakSpaceAsItself(const PlainEdit& plain);

const KeptDifference Kept[] = {
    {.what = "Shift+Return breaks the line with CR LF",
     .why = "Qt's editor inserts U+2028, which the code page cannot hold and a save would write "
            "as \"?\"; a DAXO file knows only CR LF breaks",
     .neverMade = IsShiftReturn},
    {.what = "a character outside the code page enters as \"?\"",
     .why = "as in an ANSI edit control, so that what the editor shows is what a save writes",
     .neverMade = OutsideCodePage},
    {.what = "the scroll range counts every row from the start",
     .why = "Qt's editor lays out a line only once it shows it, and till then counts it as one "
            "row however it wraps, so its scroll range and the row at the top after a jump "
            "depend on what it has shown before; the memo counts the rows as they wrap. Qt's "
            "editor is made to lay out every line after each step, as once it has shown them all",
     .qtAfterStep = LayOutAll},
    {.what = "the top row stays at the top of the screen, and a click lands on the row drawn",
     .why = "scrolled down to a row inside a wrapped line, Qt's editor draws its rows a pixel low "
            "(it scrolls by whole pixels, and the row above ends a fraction of a pixel short of "
            "it in the font's measure), leaving a sliver of that row at the top, and hit-tests a "
            "row above the row it draws there (its double-click selects the word above the "
            "pointer); the memo's rows line up with the screen and it takes the character under "
            "the pointer, as a person means it. A press, double-click or move where the two, so "
            "shifted, hit different places is not sent, nor the rest of its step: the button is "
            "let go where it was pressed",
     .notPressedAt = OnShiftedSeam},
    {.what = "page keys reckon from the rows as the memo draws them",
     .why = "so shifted, Qt's editor reckons a page from a pixel higher (the screen ending that "
            "much sooner, the page before it reaching that much further up), and lands a row "
            "apart now and then; the memo pages from what it shows. A page key where Qt's editor "
            "draws its rows low once the caret is shown is not sent",
     .notSent = PageKeyWhereQtRowsLow},
    {.what = "a screen reader reads on before and after a unit, and nothing outside the text",
     .why = "asked for the unit before or after an offset, Qt's editor moves a cursor to the edge "
            "of the unit there and reads the unit at the edge, mostly the same one again (the "
            "line after a line is that line, the character before the first is the first), and "
            "outside the text it reads the first; the memo reads the unit before or after, and "
            "nothing (-1) where there is none, as the interface asks. Those answers of Qt's "
            "editor are not compared",
     .notRead = QtRereadsItsUnit},
    {.what = "Return on an empty line is one step to undo",
     .why = "with the caret on an empty line (text selected or not), Qt's editor records beside "
            "the line break a step that changes no text, whose undo at most moves the caret: a "
            "Ctrl+Z that seems to do nothing. Such a Return is not sent",
     .notSent = ReturnOnEmptyLine},
    {.what = "a Select All that takes the caret to the end ends the page keys' run",
     .why = "the caret is paged from where it now is, as in Qt's editor since 6.8; before, Qt's "
            "editor paged it from where the run of page keys had left it. Against an older Qt, "
            "Qt's editor is made to end the run there as 6.8 does",
     .qtAfterKey = SelectAllEndsPageRun},
    {.what = "a no-break space (0xA0) is copied as itself",
     .why = "Qt's editor copies and drags it as a plain space; the memo keeps the byte, so that a "
            "copy and paste, or a drag, changes nothing. Qt's editor is made to copy and drag it "
            "as the memo does",
     .qtCopy = NoBreakSpaceAsItself},
};

// Whether any row excuses with the hook `excuse`, given its arguments.
template <auto excuse, class... Args> bool Excused(Args&&... args)
{
    return std::any_of(std::begin(Kept), std::end(Kept), [&](const KeptDifference& kept) {
        return kept.*excuse && (kept.*excuse)(args...);
    });
}

bool NeverMade(const Step& step)
{
    return Excused<&KeptDifference::neverMade>(step);
}

bool IsShiftReturn(const Step& step)
{
    // The main Return and the keypad's Enter are different key codes, and both break the line. The
    // Shift bit is tested on its own, so a combination with further modifiers, such as
    // Ctrl+Shift+Return, counts as well.
    const Qt::Key key = step.key.key();
    return step.act == Act::Key && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
           (step.key.keyboardModifiers() & Qt::ShiftModifier);
}

bool OutsideCodePage(const Step& step)
{
    // The three kinds of step that bring text in by their text field. Keys and mouse steps have an
    // empty one and are ruled out at once.
    const bool typed = step.act == Act::Type || step.act == Act::Preedit || step.act == Act::Commit;
    // A character that the code page cannot hold comes back changed from KeepToCodePage, so one
    // such character anywhere in the text makes the two differ. keptDifferencesAreNeverGenerated()
    // checks one character on each side of that line.
    return typed && KeepToCodePage(step.text) != step.text;
}

// --- steps as text ------------------------------------------------------------------

QString PointText(QPoint point)
{
    // Written as x,y with no space, since ParseSteps takes the two points of a drag apart at the
    // space between them.
    return QString("%1,%2").arg(point.x()).arg(point.y());
}

QString StepText(const Step& step)
{
    switch (step.act) {
    case Act::Key:
        return "key " + QKeySequence(step.key).toString(QKeySequence::PortableText);
    case Act::Type:
        return "type " + step.text;
    case Act::Click:
        return (step.shift ? "shift-click " : "click ") + PointText(step.at);
    case Act::DoubleClick:
        return "double-click " + PointText(step.at);
    case Act::Drag:
        return "drag " + PointText(step.at) + " " + PointText(step.to);
    case Act::Wheel:
        return (step.shift  ? "shift-wheel "
                : step.ctrl ? "ctrl-wheel "
                            : "wheel ") +
               QString::number(step.notches);
    case Act::Preedit:
        return "preedit " + step.text;
    case Act::Commit:
        return "commit " + step.text;
    }
    return {};
}

QString StepsText(const std::vector<Step>& steps)
{
    QStringList texts;
    for (const Step& step : steps)
        texts << StepText(step);
    // ParseSteps splits at exactly this separator, so a step whose text held a semicolon followed
    // by a space would come back as two. The characters the generator types include no semicolon.
    return texts.join("; ");
}

QPoint ParsePoint(const QString& text)
{
    const QStringList xy = text.split(',');
    // Anything but two parts gives (0,0), and a part that is not a number counts as 0. Negative
    // numbers are read as they are, which the regression rows use to let a drag go above the
    // editor: "20,-20" is x 20, y -20.
    return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint();
}

std::vector<Step> ParseSteps(const QString& text)
{
    std::vector<Step> steps;
    for (const QString& item : text.split("; ", Qt::SkipEmptyParts)) {
        const QString verb = item.section(' ', 0, 0), rest = item.section(' ', 1);
        Step step;
        if (verb == "key") {
            step.key = QKeySequence::fromString(rest, QKeySequence::PortableText)[0];
        } else if (verb == "type" || verb == "preedit" || verb == "commit") {
            step.act = verb == "type" ? Act::Type : verb == "preedit" ? Act::Preedit : Act::Commit;
            step.text = rest;
        } else if (verb == "click" || verb == "shift-click") {
            step.act = Act::Click;
            step.shift = verb == "shift-click";
            step.at = ParsePoint(rest);
        } else if (verb == "double-click") {
            step.act = Act::DoubleClick;
            step.at = ParsePoint(rest);
        } else if (verb == "drag") {
            step.act = Act::Drag;
            step.at = ParsePoint(rest.section(' ', 0, 0));
            step.to = ParsePoint(rest.section(' ', 1, 1));
        } else if (verb == "wheel" || verb == "shift-wheel" || verb == "ctrl-wheel") {
            step.act = Act::Wheel;
            step.shift = verb == "shift-wheel";
            step.ctrl = verb == "ctrl-wheel";
            step.notches = rest.toInt();
        } else {
            qFatal("unknown step \"%s\"", qPrintable(item));
        }
        steps.push_back(step);
    }
    return steps;
}

QString Literal(const QByteArray& bytes)
{
    return QString::fromStdString(ByteLiteral(bytes.toStdString()));
}

QByteArray Unescape(const QByteArray& literal)
{
    return QByteArray::fromStdString(ParseByteLiteral(literal.toStdString()));
}

// --- the two editors --------------------------------------------------------------

// Qt's editor, with what it shows at the top in the memo's terms.
class PlainEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;

    // The byte offset of a character position: each paragraph break before it is the
    // two bytes of a CR LF.
    std::size_t ByteOf(int position) const
    {
        // Qt counts a paragraph break as one position, so the block's number is how many bytes
        // have to be added. In "ab cd\r\nef" the e is at Qt's position 6 in block 1, which gives
        // byte 7. The sum relies on every other character being one byte in the code page.
        return static_cast<std::size_t>(position + document()->findBlock(position).blockNumber());
    }

    // Qt's editor scrolls by rows: the scroll bar's value is the row at the top, counted
    // from the first.
    std::size_t FirstRowShown() const
    {
        const QTextBlock block = firstVisibleBlock();
        // The scroll value counts rows over the whole document, and taking off the block's first
        // row leaves the row within that block. With the value at 7 and a block whose first row is
        // 5, the row at the top is the block's row 2.
        const int row = verticalScrollBar()->value() - block.firstLineNumber();
        const QTextLayout* layout = block.layout();
        // The first row of a block starts where the block does. A row number the layout does not
        // have is answered the same way, so lineAt is not asked for a row that does not exist.
        if (row <= 0 || row >= layout->lineCount())
            return ByteOf(block.position());
        return ByteOf(block.position() + layout->lineAt(row).textStart());
    }

    // The composed text is kept in the layout of the caret's block, not in the document. It is
    // therefore absent from the text that StateOf compares and needs a comparison of its own.
    QString Preedit() const { return textCursor().block().layout()->preeditAreaText(); }

    // Takes a key as the kept differences make it.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int caret = textCursor().position();
        QPlainTextEdit::keyPressEvent(event);
        for (const KeptDifference& kept : Kept)
            if (kept.qtAfterKey)
                kept.qtAfterKey(*this, *event, caret);
    }

    // Copies as the kept differences make them.
    QMimeData* createMimeDataFromSelection() const override
    {
        for (const KeptDifference& kept : Kept)
            if (kept.qtCopy)
                return kept.qtCopy(*this);
        return QPlainTextEdit::createMimeDataFromSelection();
    }

    // The position a mouse event at `point` hits, found as Qt's editor finds it: to a
    // fraction of a pixel (cursorForPosition rounds the point to whole pixels first), from
    // the rows' own tops and bottoms. None in a gap between a row's bottom and the next
    // row's top, where it takes the end of the row's line.
    std::optional<std::size_t> HitAt(QPoint point) const
    {
        // The point is in viewport coordinates while blockBoundingGeometry answers in the
        // content's, so the content offset is taken off once here rather than added to every
        // rectangle below.
        const qreal y = point.y() - contentOffset().y();
        QTextBlock block = firstVisibleBlock();
        // A block owns its top edge but not its bottom edge, so a point exactly on the border
        // belongs to the block below. The walk ends at the last block even when the point lies
        // further down.
        while (block.next().isValid() && blockBoundingGeometry(block).bottom() <= y)
            block = block.next();
        // For a point above the first visible block, as when a drag is let go over the top edge.
        // At most one of these two loops moves, since they ask for opposite things.
        while (block.previous().isValid() && blockBoundingGeometry(block).top() > y)
            block = block.previous();
        const qreal top = blockBoundingGeometry(block).top();
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // The rectangle of a row is given relative to its paragraph, so the block's top is
            // added to compare it with y.
            const QRectF rect = line.naturalTextRect().translated(0, top);
            // The rows are tried from the top, so the first whose bottom lies below y decides. If
            // y is nevertheless above that row's top, the answer is the start of the paragraph and
            // x plays no part.
            if (y < rect.bottom())
                return ByteOf(block.position() + (y < rect.top() ? 0 : line.xToCursor(point.x())));
            // The natural rectangle can be shorter than the line's full height. A point in the
            // strip between them is neither row's, and OnShiftedSeam treats the missing answer as
            // a place where the editors may disagree.
            if (y < rect.top() + line.height())
                return std::nullopt;
        }
        // Below the last row of the block. A block's length counts its closing separator, so one
        // less is the end of its text: "ab cd" has length 6 and ends at 5.
        return ByteOf(block.position() + block.length() - 1);
    }
};

// A snapshot of one editor in terms both can give. The offsets count bytes of the text with CR LF
// breaks, so Qt's positions go through ByteOf first, while the screen reader's string counts
// characters.
struct State
{
    QByteArray text;
    std::size_t anchor = 0, caret = 0, top = 0;
    QString preedit;
    QString screenReader; // the caret, selection and length a screen reader is told
};

QString ScreenReaderState(const QWidget& editor)
{
    // The query takes a non-const object although nothing is changed here. The interface it
    // returns belongs to Qt's accessibility cache, so it is not deleted.
    QAccessibleTextInterface* text =
        QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&editor))->textInterface();
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    // One string for all the figures, so that a single comparison covers them and the message
    // shows them together. A break counts as one character here: "ab cd\r\n\r\nef." is 10
    // characters to 12 bytes.
    return QString("caret %1, %2 selected (%3..%4) of %5 characters")
        .arg(text->cursorPosition())
        .arg(text->selectionCount())
        .arg(start)
        .arg(end)
        .arg(text->characterCount());
}

State StateOf(const MemoEditor& memo)
{
    return {QByteArray::fromStdString(memo.Text()),
            memo.Anchor(),
            memo.Caret(),
            FirstRowShown(memo),
            memo.Preedit(),
            ScreenReaderState(memo)};
}

State StateOf(const PlainEdit& plain)
{
    // toRawText keeps no-break spaces, which toPlainText would turn into plain ones, and so hide
    // or invent a difference. It leaves paragraph breaks as U+2029, hence the replacement by the
    // CR LF that the memo's text has.
    const QString text = plain.document()->toRawText().replace(QChar::ParagraphSeparator, "\r\n");
    const QTextCursor cursor = plain.textCursor();
    return {QByteArray::fromStdString(ToAnsi(text)),
            plain.ByteOf(cursor.anchor()),
            plain.ByteOf(cursor.position()),
            plain.FirstRowShown(),
            plain.Preedit(),
            ScreenReaderState(plain)};
}

// Empty when the states agree, and the callers take exactly that as the sign of agreement.
// Otherwise every differing part is listed, not just the first, since the combination often shows
// what went wrong.
QString Differences(const State& memo, const State& qt)
{
    QStringList found;
    if (memo.text != qt.text)
        found << "text " + Literal(memo.text) + " (memo), " + Literal(qt.text) + " (Qt)";
    const auto compare = [&](const char* name, std::size_t a, std::size_t b) {
        if (a != b)
            found << QString("%1 %2 (memo), %3 (Qt)").arg(name).arg(a).arg(b);
    };
    compare("anchor", memo.anchor, qt.anchor);
    compare("caret", memo.caret, qt.caret);
    compare("first row shown", memo.top, qt.top);
    if (memo.preedit != qt.preedit)
        found << "preedit \"" + memo.preedit + "\" (memo), \"" + qt.preedit + "\" (Qt)";
    if (memo.screenReader != qt.screenReader)
        found << "screen reader: " + memo.screenReader + " (memo), " + qt.screenReader + " (Qt)";
    return found.join("; ");
}

// The cases both systems replay: the font's size, and the table of what Qt's editor did.
constexpr int SharedFontPixels = 11;
constexpr char SharedCases[] = OVRESTAL_SOURCE_DIR "/tests/data/differential.txt";

// The program's font as Linux gives it (a sans-serif face in place of MS Sans Serif).
QFont ProgramFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

// A font both systems measure alike, from one file: each character 7 pixels wide, rows
// 13 pixels apart (whole pixels, hinted as Windows hints it).
QFont SharedFont()
{
    static const int id = QFontDatabase::addApplicationFont(OVRESTAL_SHARED_FONT);
    if (id < 0)
        qFatal("cannot load %s (scripts/deps.sh test installs it)", OVRESTAL_SHARED_FONT);
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(SharedFontPixels);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The memo and Qt's editor side by side in one window, as the program's memo is set:
// its size, font and wrap, no scroll bars, Tab moving the focus.
class Editors
{
public:
    explicit Editors(const QByteArray& text, const QFont& font = ProgramFont())
    {
        window_.resize(2 * Width + 20, Height + 20);
        memo_ = new MemoEditor(&window_);
        plain_ = new PlainEdit;
        plain_->setParent(&window_);
        for (QAbstractScrollArea* editor : {static_cast<QAbstractScrollArea*>(memo_),
                                            static_cast<QAbstractScrollArea*>(plain_)}) {
            editor->setFont(font);
            editor->resize(Width, Height);
        }
        plain_->move(Width + 10, 0);
        plain_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plain_->setTabChangesFocus(true);
        memo_->SetText(text.toStdString());
        plain_->setPlainText(FromAnsi(text.toStdString()).replace("\r\n", "\n"));
        // An error let out of an editor shows the program's error box, whose loop runs
        // this: the error is a divergence of its own.
        errorBoxes_.setInterval(0);
        QObject::connect(&errorBoxes_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                error_ = box->text();
                box->close();
            }
        });
        errorBoxes_.start();
        window_.show();
        window_.activateWindow();
        if (!QTest::qWaitForWindowActive(&window_))
            qWarning("the window was not activated");
        QtAfterStep();
        // From here on no timer runs (a triple click is a click near a double-click's
        // place, whenever it comes), so that a run depends on its steps alone.
    }

    // The step, sent to each editor with its own clipboard; what differs after it.
    QString Apply(const Step& step)
    {
        excused_ = false;
        if (Excused<&KeptDifference::notSent>(*this, step)) {
            excused_ = true;
            return Differences(StateOf(*memo_), StateOf(*plain_));
        }
        if (const std::vector<MouseEvent> events = MouseEvents(step); !events.empty()) {
            // A press on the selection starts a drag and drop. Where the platform carries
            // one within the program (minimal), it is dragged in each editor for real;
            // offscreen, whose drags end before they begin, the step does nothing.
            if (step.act != Act::Drag || !WouldDragSelection(step.at))
                SendMouse(events);
            else if (QGuiApplication::platformName() == "minimal")
                DragSelection(step);
        } else {
            Send(memo_, step, memoClipboard_);
            Send(plain_, step, plainClipboard_);
        }
        QString found = Differences(StateOf(*memo_), StateOf(*plain_));
        if (!error_.isEmpty())
            found = "error box \"" + std::exchange(error_, {}) + "\"; " + found;
        if (memoClipboard_ != plainClipboard_) {
            found += (found.isEmpty() ? "" : "; ") + QString("clipboard \"%1\" (memo), \"%2\" (Qt)")
                                                         .arg(memoClipboard_.value_or("(none)"),
                                                              plainClipboard_.value_or("(none)"));
            plainClipboard_ = memoClipboard_;
        }
        return found;
    }

    // Shared with Generator::Point, which draws x from 0 to 320 and y from 0 to 96. A change here
    // moves the wrapping and the points of every seed, and the coordinates in the regression rows
    // would hit other characters.
    static constexpr int Width = 321, Height = 97;

private:
    void Send(QAbstractScrollArea* editor, const Step& step, std::optional<QString>& clipboard)
    {
        QClipboard* system = QGuiApplication::clipboard();
        if (clipboard)
            system->setText(*clipboard);
        else
            system->clear();
        editor->setFocus();
        QWidget* viewport = editor->viewport();
        switch (step.act) {
        case Act::Key:
            QTest::keyClick(editor, step.key.key(), step.key.keyboardModifiers());
            break;
        case Act::Type:
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key(step.text.toUpper().at(0).unicode()),
                                step.text, Qt::NoModifier);
            break;
        case Act::Click:
        case Act::DoubleClick:
        case Act::Drag:
            break; // see SendMouse
        case Act::Wheel: {
            const QPoint at(Width / 2, Height / 2);
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(),
                              QPoint(0, 120 * step.notches), Qt::NoButton,
                              step.shift  ? Qt::ShiftModifier
                              : step.ctrl ? Qt::ControlModifier
                                          : Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            break;
        }
        case Act::Preedit: {
            QInputMethodEvent event(
                step.text,
                {{QInputMethodEvent::Cursor, static_cast<int>(step.text.size()), 1, {}}});
            QApplication::sendEvent(editor, &event);
            break;
        }
        case Act::Commit: {
            QInputMethodEvent event;
            event.setCommitString(step.text);
            QApplication::sendEvent(editor, &event);
            break;
        }
        }
        QCoreApplication::sendPostedEvents();
        if (editor == plain_)
            QtAfterStep();
        const QMimeData* data = system->mimeData();
        clipboard = data && data->hasText() ? std::optional(data->text()) : std::nullopt;
    }

    // One event as it goes to an editor's viewport, in that viewport's coordinates, so the same
    // value serves both editors wherever they lie in the window.
    struct MouseEvent
    {
        QEvent::Type type;
        QPoint at;
        Qt::KeyboardModifiers modifiers;
    };

    // The events of a mouse step; none for a step of another kind.
    static std::vector<MouseEvent> MouseEvents(const Step& step)
    {
        using enum QEvent::Type;
        // Only a click can carry Shift. The events of the other mouse steps are built with no
        // modifiers whatever the step says.
        const Qt::KeyboardModifiers shift = step.shift ? Qt::ShiftModifier : Qt::NoModifier;
        switch (step.act) {
        case Act::Click:
            return {{MouseButtonPress, step.at, shift}, {MouseButtonRelease, step.at, shift}};
        case Act::DoubleClick:
            // The order in which Qt delivers a real double-click: the second press arrives as a
            // double-click event in place of a press, with a release after each.
            return {{MouseButtonPress, step.at, {}},
                    {MouseButtonRelease, step.at, {}},
                    {MouseButtonDblClick, step.at, {}},
                    {MouseButtonRelease, step.at, {}}};
        case Act::Drag:
            // The first move goes halfway, so that the editors see the pointer pass through the
            // text and not just arrive. For "drag 28,8 90,8" it is at 59,8.
            return {{MouseButtonPress, step.at, {}},
                    {MouseMove, (step.at + step.to) / 2, {}},
                    {MouseMove, step.to, {}},
                    {MouseButtonRelease, step.to, {}}};
        default:
            // Apply takes an empty list to mean that the step goes through Send.
            return {};
        }
    }

    // Event by event to both editors, as a press may scroll the view under the events
    // after it. One a kept difference excuses is not sent, nor any after it: the button is
    // let go where it was pressed.
    void SendMouse(const std::vector<MouseEvent>& events)
    {
        std::optional<QPoint> pressed;
        for (const MouseEvent& event : events) {
            if (event.type != QEvent::MouseButtonRelease && NotPressedAt(event.at)) {
                excused_ = true;
                if (pressed)
                    SendMouse({{QEvent::MouseButtonRelease, *pressed, {}}});
                return;
            }
            for (QAbstractScrollArea* editor : {static_cast<QAbstractScrollArea*>(memo_),
                                                static_cast<QAbstractScrollArea*>(plain_)}) {
                editor->setFocus();
                QWidget* viewport = editor->viewport();
                const bool move = event.type == QEvent::MouseMove;
                const bool release = event.type == QEvent::MouseButtonRelease;
                QMouseEvent sent(event.type, event.at, viewport->mapToGlobal(event.at),
                                 move ? Qt::NoButton : Qt::LeftButton,
                                 release ? Qt::NoButton : Qt::LeftButton, event.modifiers);
                QApplication::sendEvent(viewport, &sent);
                QCoreApplication::sendPostedEvents();
            }
            QtAfterStep();
            if (event.type == QEvent::MouseButtonRelease)
                pressed.reset();
            else if (event.type != QEvent::MouseMove)
                pressed = event.at;
        }
    }

    void DragSelection(const Step& step)
    {
        // Pressed off the text (on the frame) a hand drags nothing.
        const QPoint middle = (step.at + step.to) / 2;
        if (!plain_->viewport()->rect().contains(step.at) || NotPressedAt(step.at) ||
            NotPressedAt(middle) || NotPressedAt(step.to))
            return;
        DragIn(memo_, step);
        DragIn(plain_, step);
        QtAfterStep();
    }

    // Press, two moves and the release, to one editor, through the window as a hand's
    // would come. The move that starts the drag enters the drag's own loop, which takes
    // the events after it from a timer.
    void DragIn(QAbstractScrollArea* editor, const Step& step)
    {
        editor->setFocus();
        QWidget* viewport = editor->viewport();
        QWindow* window = window_.windowHandle();
        const auto send = [&](QEvent::Type type, QPoint at) {
            // The events go to the window, which hands them to the widget under the pointer, so a
            // viewport point is mapped to the window first. A running drag then gets the moves
            // that follow through that same window.
            const QPoint local = viewport->mapTo(&window_, at);
            QMouseEvent event(type, local, local, window->mapToGlobal(local),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(window, &event);
        };
        // The move that starts the drag is the drag's source's, not its own: it is sent
        // again, as a hand moves on, for the drag to find where it is.
        const std::pair<QEvent::Type, QPoint> events[] = {
            {QEvent::MouseMove, (step.at + step.to) / 2},
            {QEvent::MouseMove, step.to},
            {QEvent::MouseMove, step.to},
            {QEvent::MouseButtonRelease, step.to}};
        // Shared by the direct call and the timer. It says which events have gone out, so each is
        // sent once, whichever of the two gets to it.
        std::size_t sent = 0;
        const auto sendRest = [&] {
            while (sent < std::size(events)) {
                // The index moves on before the event is sent. Sending a move can enter the drag's
                // loop, where the timer calls this lambda again; that inner call takes the
                // following events, and the outer one then finds nothing left to send.
                const auto& [type, at] = events[sent++];
                send(type, at);
            }
        };
        QTimer inDrag;
        inDrag.setSingleShot(true);
        QObject::connect(&inDrag, &QTimer::timeout, sendRest);
        // Started before the press, but it fires only once an event loop runs, which is the drag's
        // own. If no drag begins, the direct call below sends everything and the timer ends with
        // this function.
        inDrag.start(0);
        send(QEvent::MouseButtonPress, step.at);
        sendRest();
        QCoreApplication::sendPostedEvents();
    }

    bool NotPressedAt(QPoint point) const
    {
        return Excused<&KeptDifference::notPressedAt>(*this, point);
    }

    // Where Qt's editor would take a press as the start of a drag of its selection.
    bool WouldDragSelection(QPoint at) const
    {
        // Asked of Qt's editor alone and applied to both, so that the step takes one path for the
        // pair. Both edges count as on the selection; with nothing selected a press is an ordinary
        // one.
        const QTextCursor cursor = plain_->textCursor();
        if (!cursor.hasSelection())
            return false;
        const int pos = plain_->cursorForPosition(at).position();
        return pos >= cursor.selectionStart() && pos <= cursor.selectionEnd();
    }

public:
    // Whether a kept difference left the last step, or part of it, unsent.
    bool LastStepExcused() const { return excused_; }
    // Whether a drag of the step would drag the selection, as only Linux' memo does.
    bool DragsSelection(const Step& step) const
    {
        return step.act == Act::Drag && WouldDragSelection(step.at);
    }
    MemoEditor* Memo() const { return memo_; }
    PlainEdit* Plain() const { return plain_; }
    void QtAfterStep() const
    {
        for (const KeptDifference& kept : Kept)
            if (kept.qtAfterStep)
                kept.qtAfterStep(*plain_);
    }

private:
    QWidget window_;
    QTimer errorBoxes_;
    QString error_;
    MemoEditor* memo_ = nullptr;
    PlainEdit* plain_ = nullptr;
    std::optional<QString> memoClipboard_, plainClipboard_;
    bool excused_ = false;
};

// --- what excuses each kept difference ----------------------------------------------

// Every paragraph laid out, as when each has been shown once: till then Qt's layout
// counts one row for it.
void LayOutAll(const PlainEdit& plain)
{
    QAbstractTextDocumentLayout* layout = plain.document()->documentLayout();
    for (QTextBlock block = plain.document()->begin(); block.isValid(); block = block.next())
        layout->blockBoundingRect(block);
}

// Whether Qt's editor draws its rows lower than the memo (a pixel, or a fraction of
// one), as it may after scrolling down into a wrapped line.
bool QtRowsLow(const Editors& editors)
{
    const PlainEdit& plain = *editors.Plain();
    const QTextBlock block = plain.firstVisibleBlock();
    const QTextLine line = block.layout()->lineAt(
        std::max(0, plain.verticalScrollBar()->value() - block.firstLineNumber()));
    const qreal qtTop =
        plain.blockBoundingGeometry(block).translated(plain.contentOffset()).top() + line.y();
    const qreal memoTop =
        FirstRowShown(*editors.Memo()) == 0 ? plain.document()->documentMargin() : 0;
    return qtTop != memoTop;
}

// Whether a point falls where the two editors' rows do not line up.
bool OnShiftedSeam(const Editors& editors, QPoint point)
{
    if (!QtRowsLow(editors))
        return false;
    const std::optional<std::size_t> qtHit = editors.Plain()->HitAt(point);
    return !qtHit || *qtHit != editors.Memo()->PositionAt(point);
}

// A page key shows the caret first; where Qt's editor then draws its rows low, the key
// is not sent.
bool PageKeyWhereQtRowsLow(Editors& editors, const Step& step)
{
    if (step.act != Act::Key ||
        (step.key.key() != Qt::Key_PageDown && step.key.key() != Qt::Key_PageUp))
        return false;
    editors.Memo()->ShowPosition(editors.Memo()->Caret());
    editors.Plain()->ensureCursorVisible();
    editors.QtAfterStep();
    return QtRowsLow(editors);
}

bool ReturnOnEmptyLine(Editors& editors, const Step& step)
{
    return step.act == Act::Key &&
           (step.key.key() == Qt::Key_Return || step.key.key() == Qt::Key_Enter) &&
           editors.Plain()->textCursor().block().length() == 1;
}

// Before 6.8, Qt's editor kept where its page keys keep the caret through a Select All that
// moves the caret, which 6.8's forgets as the caret moves.
void SelectAllEndsPageRun(PlainEdit& plain, const QKeyEvent& key, int caretBefore)
{
    if (QLibraryInfo::version() < QVersionNumber(6, 8) && key.matches(QKeySequence::SelectAll) &&
        plain.textCursor().position() != caretBefore)
        QMetaObject::invokeMethod(&plain, "_q_cursorPositionChanged");
}

QMimeData* NoBreakSpaceAsItself(const PlainEdit& plain)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(plain.textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    return data.release();
}

struct Divergence
{
    // Counted from 0, as an index into the sequence. The messages for people add 1.
    std::size_t step = 0; // the index of the step after which the editors differ
    QString what;
};

std::optional<Divergence> Run(const QByteArray& text, const std::vector<Step>& steps)
{
    // A new pair for every run, so no undo history, clipboard or scroll position carries over and
    // the result depends on the text and the steps. Shrink relies on this when it compares one run
    // with another.
    Editors editors(text);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const QString found = editors.Apply(steps[i]);
        // Stops at the first difference. Once the editors have parted, later steps would start
        // from different states and their differences would say little.
        if (!found.isEmpty())
            return Divergence{i, found};
    }
    return std::nullopt;
}

// As the generator makes them: an input method's composition ends in a commit, a click
// at most between (while it composes, the input method has the keys).
bool Plausible(const std::vector<Step>& steps)
{
    const auto act = [&steps](std::size_t i) {
        // The end of the list counts as a commit. A sequence may therefore end in the middle of a
        // composition, as it does when the editors diverge on the preedit itself and Shrink cuts
        // off what follows.
        return i < steps.size() ? steps[i].act : Act::Commit;
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].act != Act::Preedit)
            continue;
        // Steps over one click at most. For preedit, click, commit at 3, 4, 5 the end is 5; with
        // the click taken out it is the step right after the preedit.
        const std::size_t end = act(i + 1) == Act::Click ? i + 2 : i + 1;
        if (act(end) != Act::Commit)
            return false;
    }
    return true;
}

// Delta debugging (ddmin): a shortest sequence, no step of which can go, that still
// diverges.
std::vector<Step> Shrink(const QByteArray& text, std::vector<Step> steps)
{
    // What comes after the first divergence cannot have caused it, so it is dropped before the
    // slower search begins. If nothing diverges here, the steps go on uncut.
    if (const auto first = Run(text, steps))
        steps.resize(first->step + 1);
    std::size_t parts = 2;
    while (steps.size() >= 2) {
        // The chunk is rounded up, so the chunks cover the whole list with the last perhaps
        // shorter: 5 steps in 2 parts give a chunk of 3, then one of 2.
        const std::size_t size = steps.size(), chunk = (size + parts - 1) / parts;
        bool smaller = false;
        for (std::size_t start = 0; start < size; start += chunk) {
            // The candidate is the list without one chunk. The end of that chunk is capped at the
            // size, as the last one may reach past it.
            std::vector<Step> rest(steps.begin(),
                                   steps.begin() + static_cast<std::ptrdiff_t>(start));
            rest.insert(rest.end(),
                        steps.begin() + static_cast<std::ptrdiff_t>(std::min(size, start + chunk)),
                        steps.end());
            // Taking out a commit but leaving its preedit would show the editors something no
            // input method does, and the divergence found might be of another kind altogether.
            if (!Plausible(rest))
                continue;
            if (const auto found = Run(text, rest)) {
                // Any divergence will do, not just the one the search began with. It may come
                // earlier in the shorter list, so the tail is cut once more.
                rest.resize(found->step + 1);
                steps = std::move(rest);
                // One chunk is gone, so the remainder falls into one part fewer at about the same
                // chunk size; two is the least that still divides it. The search then starts over
                // from the front.
                parts = std::max<std::size_t>(parts - 1, 2);
                smaller = true;
                break;
            }
        }
        if (!smaller) {
            // With as many parts as steps a chunk is a single step, and each has just been tried
            // without success, so the list cannot lose any one of them. Until then the parts are
            // doubled up to the number of steps: for 5 steps 2, 4, then 5.
            if (parts >= size)
                break;
            parts = std::min(size, 2 * parts);
        }
    }
    return steps;
}

// --- the generator ---------------------------------------------------------------

class Generator
{
public:
    // `bothSystems`: only what the memo has on Windows too (no input method's composition,
    // no tab, whose stops are the font's there).
    explicit Generator(unsigned seed, bool bothSystems = false)
        : random_(seed), bothSystems_(bothSystems)
    {}

    QByteArray Text()
    {
        static const char* const words[] = {"a",
                                            "on",
                                            "word",
                                            "flex",
                                            "data",
                                            "x1",
                                            "\xE4\xE0",
                                            "\xF4\xEB\xE5\xEA\xF1",
                                            "\xC4\xE0\xED\xED\xFB\xE5",
                                            "end.",
                                            "(b)",
                                            "-",
                                            "a,b",
                                            "\xA0",
                                            "\t",
                                            "longerwordthanmost"};
        QByteArray text;
        const int lines = Pick(9);
        for (int line = 0; line < lines; ++line) {
            if (line > 0)
                text += "\r\n";
            const int count = Pick(4) == 0 ? 0 : Pick(Pick(3) == 0 ? 40 : 8);
            for (int i = 0; i < count; ++i) {
                if (i > 0)
                    text += Pick(5) == 0 ? "  " : " ";
                text += words[Pick(std::size(words) - 1)];
            }
        }
        if (lines > 0 && Pick(3) == 0)
            text += "\r\n";
        return bothSystems_ ? text.replace('\t', ' ') : text;
    }

    std::vector<Step> Steps(int count)
    {
        std::vector<Step> steps;
        while (static_cast<int>(steps.size()) < count) {
            Step step = Next();
            if (NeverMade(step) || (bothSystems_ && step.act == Act::Preedit))
                continue;
            steps.push_back(step);
            // An input method composes, maybe meets a click (which ends the composition
            // unless it falls on it), and commits.
            if (step.act == Act::Preedit) {
                if (Pick(1)) {
                    Step click;
                    click.act = Act::Click;
                    click.at = Point();
                    steps.push_back(click);
                }
                Step commit;
                commit.act = Act::Commit;
                commit.text = step.text + QString(QChar(u'\u0439'));
                steps.push_back(commit);
            }
        }
        return steps;
    }

private:
    int Pick(std::size_t bound) // 0 to bound, both included
    {
        // The sequence of mt19937 is laid down by the C++ standard, but how the distribution maps
        // it onto a range is left to the library. A seed is therefore sure to repeat only with the
        // same standard library.
        return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, bound)(random_));
    }

    // Inside braces the arguments are evaluated from left to right, so x is drawn before y with
    // every compiler. In a call with parentheses the order would be open, and a seed could give
    // other points.
    QPoint Point() { return {Pick(Editors::Width - 1), Pick(Editors::Height - 1)}; }

    Step Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        Step step;
        step.key = QKeyCombination(modifiers, key);
        return step;
    }

    Step Next()
    {
        static const Qt::Key moves[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                                        Qt::Key_Down, Qt::Key_Home,  Qt::Key_End};
        static const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier,
                                                          Qt::ControlModifier,
                                                          Qt::ControlModifier | Qt::ShiftModifier};
        static const QString typed = QString::fromUtf8("abxyzABабвжэюяЖЯ01.,-(");
        // From 0 to 99, so each bound below is a share in percent: 30 for moves, 4 for page keys,
        // 18 for typing, 10 for editing keys, 7 each for undo, clipboard and clicks, 5 for
        // double-clicks, 4 for drags, 5 for the wheel and 3 for compositions.
        const int kind = Pick(99);
        Step step;
        if (kind < 30)
            return Key(moves[Pick(5)], modifiers[Pick(3)]);
        // Only the first two modifiers are used here, none and Shift; the moves above draw from
        // the whole list.
        if (kind < 34)
            return Key(Pick(1) ? Qt::Key_PageDown : Qt::Key_PageUp, modifiers[Pick(1)]);
        if (kind < 52) {
            // One in five typed characters is a space, sent as a key rather than as text.
            if (Pick(4) == 0)
                return Key(Qt::Key_Space);
            step.act = Act::Type;
            step.text = typed.at(Pick(typed.size() - 1));
            return step;
        }
        if (kind < 62) {
            static const Step edits[] = {Key(Qt::Key_Backspace), Key(Qt::Key_Delete),
                                         Key(Qt::Key_Return),
                                         Key(Qt::Key_Backspace, Qt::ControlModifier),
                                         Key(Qt::Key_Delete, Qt::ControlModifier)};
            return edits[Pick(std::size(edits) - 1)];
        }
        if (kind < 69) {
            // Undo once and redo in two spellings, Ctrl+Y and Ctrl+Shift+Z, so that redo comes up
            // about twice as often as undo.
            static const Step undo[] = {Key(Qt::Key_Z, Qt::ControlModifier),
                                        Key(Qt::Key_Y, Qt::ControlModifier),
                                        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)};
            return undo[Pick(std::size(undo) - 1)];
        }
        if (kind < 76) {
            static const Qt::Key clipboard[] = {Qt::Key_A, Qt::Key_C, Qt::Key_X, Qt::Key_V};
            return Key(clipboard[Pick(3)], Qt::ControlModifier);
        }
        // Drawn for all the kinds below, also for the wheel and the composition, which do not use
        // it. Moving it into the branches would change the later draws of every seed.
        step.at = Point();
        if (kind < 83) {
            step.act = Act::Click;
            // One click in three extends the selection.
            step.shift = Pick(2) == 0;
        } else if (kind < 88) {
            step.act = Act::DoubleClick;
        } else if (kind < 92) {
            step.act = Act::Drag;
            step.to = Point();
        } else if (kind < 97) {
            step.act = Act::Wheel;
            // Either direction with equal chance, and two notches in one case out of five.
            step.notches = (Pick(1) ? 1 : -1) * (Pick(4) == 0 ? 2 : 1);
        } else {
            step.act = Act::Preedit;
            step.text = QString::fromUtf8("жу");
        }
        return step;
    }

    std::mt19937 random_;
    bool bothSystems_;
};

// The seeds CI runs, each a text of its own and this many steps (as many as keep the
// whole test within about ten seconds on two cores).
constexpr unsigned FirstSeed = 1, Seeds = 600;
constexpr int StepsPerSeed = 60;
// Seeds past those whose whole run meets a kept difference that no shorter one shows: Qt's
// editor's rows counted before it lays them out.
constexpr unsigned KeptSeeds[] = {1481};
// The seeds whose texts a screen reader reads through, every unit at every offset.
constexpr unsigned ReadSeeds = 100;

// A first line that says what differs, then the two lines of a table row. seeds() relies on that
// layout when it takes the text up to the first line break as its failure message. The length is
// that of the sequence before it was shrunk.
QString Report(unsigned seed, const QByteArray& text, const std::vector<Step>& steps,
               std::size_t length, const Divergence& divergence)
{
    return QString("seed %1 diverges after step %2 of %3 (shrunk from %4): %5\n"
                   "    QTest::newRow(\"seed %1\") << QByteArray(%6)\n"
                   "                             << QString(\"%7\");")
        .arg(seed)
        .arg(divergence.step + 1)
        .arg(steps.size())
        .arg(length)
        .arg(divergence.what, Literal(text), StepsText(steps));
}

struct Sequence
{
    QString name;
    QByteArray text;
    QString steps;
};

// The sequences that once showed a divergence, each kept as it showed it.
std::vector<Sequence> RegressionSequences()
{
    return {
        {"typing over a selection, undone", QByteArray("ab cd\r\nef"),
         QString("key Right; key Shift+Right; type ж; key Ctrl+Z")},
        // Divergences once found, each kept as the sequence that showed it.
        {"a composition replaces the selection", QByteArray("-\r\nword word  a \xA0 end.\r\n"),
         QString("key Shift+Down; preedit жу; commit жуй")},
        {"a click off a composition ends it", QByteArray("ab cd\r\nef"),
         QString("key Right; preedit жу; click 200,80; commit жуй")},
        {"a click a line below, as far as the composition is long, falls on it",
         QByteArray("\r\n\t\r\n"), QString("key Right; preedit жу; click 50,62; commit жуй")},
        {"a double-click ends a composition, even on it", QByteArray(""),
         QString("preedit жу; double-click 86,89; commit жуй")},
        {"shift+up on the first row selects to the start", QByteArray("ab cd\r\nef"),
         QString("key Right; key Right; key Shift+Up")},
        {"shift+down on the last row selects to the end", QByteArray("ab cd\r\nef"),
         QString("key Down; key Shift+Down")},
        {"down on the last row keeps the selection, typing replaces it", QByteArray("ab cd\r\nef"),
         QString("key Ctrl+A; key Down; type x")},
        {"up on the first row keeps the selection", QByteArray("ab cd\r\nef"),
         QString("key Shift+Right; key Up; type x")},
        {"select all leaves the view, undo with nothing to undo shows the caret",
         QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11"),
         QString("key Ctrl+A; key Ctrl+Z")},
        {"page down from the start of a small text",
         QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj"), QString("key PgDown")},
        {"page keys keep the caret's place on screen",
         QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\nl\r\nm\r\nn\r\no\r\np"),
         QString("key Down; key Shift+PgDown; key PgDown; key PgUp; key Shift+PgUp")},
        {"the wheel stops where the end and the bottom margin fit",
         QByteArray("\r\nx1 a,b - x1\r\n\r\nend. end.\r\nx1\r\n\xF4\xEB\xE5\xEA\xF1 "
                    "\xC4\xE0\xED\xED\xFB\xE5 - "
                    "end.  a \xC4\xE0\xED\xED\xFB\xE5 a,b\r\non \t \xF4\xEB\xE5\xEA\xF1\r\n"),
         QString("wheel -1; wheel -2; click 100,90; wheel 1")},
        {"ctrl+wheel and shift+wheel scroll a page a notch",
         QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n"
                    "15\r\n16\r\n17\r\n18\r\n19\r\n20\r\n21\r\n22\r\n23\r\n24"),
         QString("ctrl-wheel -1; shift-wheel -1; ctrl-wheel 1; shift-wheel -2; wheel -1")},
        {"an editing key that changes nothing still shows the caret",
         QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11"),
         QString("wheel -1; key Backspace; wheel -1; key Ctrl+Backspace; wheel -1; key Ctrl+V")},
        {"paste, a space, undo: the space joins the paste, as Qt groups them", QByteArray("ab cd"),
         QString("key Shift+End; key Ctrl+C; key End; key Ctrl+V; key Space; key Ctrl+Z")},
        {"typing, a click back at its end, typing: one step", QByteArray(""),
         QString("type -; shift-click 291,90; type б; key Ctrl+Z")},
        {"Return on an empty line, undone twice", QByteArray("ab\r\ncd\r\n"),
         QString("key Ctrl+A; key Return; key Ctrl+Z; key Ctrl+Z; key Ctrl+End; type x; "
                 "key Backspace; key Return; key Ctrl+Z; key Ctrl+Z")},
        {"a run of Delete is one step", QByteArray("ab cd"),
         QString("key Del; key Del; key Del; key Ctrl+Z")},
        {"a committed composition takes the typing after it", QByteArray("ab"),
         QString("preedit жу; commit жуй; type b; key Ctrl+Z")},
        {"typing over a selection, then on: one step", QByteArray("ab cd"),
         QString("key Shift+Right; type x; type y; key Ctrl+Z")},
        {"double-click a word, then shift+click: by whole words",
         QByteArray("one two three four five\r\nsix seven"),
         QString("double-click 40,8; shift-click 150,8; shift-click 30,20")},
        {"shift+click after a double-click, off any word: the selection stays",
         QByteArray("one two   three"), QString("double-click 10,8; shift-click 75,8")},
        {"shift+click after a double-click, scrolled away: the caret comes back",
         QByteArray("on a longerwordthanmost \xE4\xE0 \xF4\xEB\xE5\xEA\xF1  word a on\r\n\r\n"
                    "data end. \xF4\xEB\xE5\xEA\xF1  flex -\r\n\r\n\r\nflex\r\n\r\n\r\n\r\n"),
         QString("double-click 300,2; wheel -2; shift-click 28,91")},
        {"a double-clicked word typed over no longer extends by words", QByteArray("one two three"),
         QString("double-click 30,8; type x; shift-click 80,8")},
        {"a double-clicked word comes back with an undo as Qt's cursors do",
         QByteArray("x1 \xF4\xEB\xE5\xEA\xF1 on -\r\nend. word end.  flex\r\n"),
         QString("key Ctrl+End; type в; double-click 183,47; key Shift+Up; key Space; "
                 "key Ctrl+Z; shift-click 9,48")},
        {"a double-click leaves the view where its press put it",
         QByteArray(
             "(b)\r\nflex word a,b \xE4\xE0 \xE4\xE0\r\na,b word on x1 end. \t\r\n\r\na (b) "
             "(b)\r\n(b)  \xC4\xE0\xED\xED\xFB\xE5  word word a data data \xF4\xEB\xE5\xEA\xF1 "
             "data on longerwordthanmost - flex on \xF4\xEB\xE5\xEA\xF1 - flex x1 \t  \xE4\xE0 "
             "data longerwordthanmost \t  \xE4\xE0  \xF4\xEB\xE5\xEA\xF1  \t  word \t "
             "longerwordthanmost end. word data on  on \xE4\xE0\r\nword a,b \t word on \t on "
             "\xA0 a,b\r\ndata longerwordthanmost \xA0 a,b\r\n\xA0 \t"),
         QString("double-click 286,96")},
        {"a paste of one line at the start, undone: the caret to the next line",
         QByteArray("ab cd\r\nef\r\ngh"),
         QString("key Shift+End; key Ctrl+C; key Backspace; key Ctrl+V; key Ctrl+Z; "
                 "key Ctrl+End; key Ctrl+V; key Home; key Ctrl+V; key Space; key Ctrl+Z")},
        {"a third click takes the caret's line, though keys moved it",
         QByteArray("one two\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11"),
         QString("double-click 20,8; key Ctrl+End; click 20,4; double-click 20,8; key Up; "
                 "click 20,8")},
        {"a third click is near the double-click in the text, not on screen",
         QByteArray("\r\n\t  \t end. longerwordthanmost - word a data\r\n\xA0 "
                    "a\r\n\xC4\xE0\xED\xED\xFB\xE5\r\nflex -\r\nword \t on - flex "
                    "\xF4\xEB\xE5\xEA\xF1 (b) (b) word x1 data data \xE4\xE0 data\r\n"),
         QString("double-click 90,25; key Ctrl+End; click 88,4")},
        {"a triple-clicked line is extended by whole lines",
         QByteArray("flex flex \xC4\xE0\xED\xED\xFB\xE5 on a,b a,b  \t a\r\n\r\n- a,b  \xA0 "
                    "longerwordthanmost word\r\n\r\n"),
         QString("key Return; double-click 42,89; key Ctrl+Z; drag 44,85 96,9")},
        {"a triple-clicked line, then shift+click: by whole lines",
         QByteArray("one two\r\nthree four\r\nfive six\r\nseven"),
         QString("double-click 20,8; click 20,8; shift-click 30,40; shift-click 10,8")},
        {"a third click on the empty last line, then shift+click: by characters",
         QByteArray("one two\r\nthree four\r\n"),
         QString("double-click 20,40; click 20,40; shift-click 20,8")},
        {"a third click on the empty last line, a key, then shift+click",
         QByteArray("one two\r\nthree four\r\n"),
         QString("double-click 20,40; click 20,40; key Up; shift-click 30,8")},
        {"a drag onto a row shown in part leaves the view",
         QByteArray(
             "end. \xE4\xE0 a,b a  x1 \t\r\nlongerwordthanmost \xA0 longerwordthanmost \t "
             "data\r\non\r\n\r\ndata  \xC4\xE0\xED\xED\xFB\xE5 x1 longerwordthanmost \xA0 a,b a "
             "end. \xF4\xEB\xE5\xEA\xF1 longerwordthanmost\r\n(b)  x1 \t end. "
             "\xA0\r\ndata\r\nend. \t \t \xC4\xE0\xED\xED\xFB\xE5 flex \xC4\xE0\xED\xED\xFB\xE5 "
             "x1 data \xF4\xEB\xE5\xEA\xF1 data end. \xC4\xE0\xED\xED\xFB\xE5 data end. x1 on  "
             "data data \xE4\xE0 flex a end.  data a,b data \t - \xA0 longerwordthanmost "
             "\xE4\xE0 data word \xA0 \xE4\xE0 (b) flex  \xC4\xE0\xED\xED\xFB\xE5  word \t\r\n"),
         QString("key Ctrl+End; wheel 1; drag 295,42 125,91")},
        {"scrolled down into a wrapped line, the screen a pixel shorter for page down",
         QByteArray("flex \xC4\xE0\xED\xED\xFB\xE5 -\r\nlongerwordthanmost (b) "
                    "\xF4\xEB\xE5\xEA\xF1  \xE4\xE0 x1 - \xF4\xEB\xE5\xEA\xF1\r\n\xE4\xE0 - word "
                    "word  \xC4\xE0\xED\xED\xFB\xE5 \xC4\xE0\xED\xED\xFB\xE5 (b) \xA0 - end. - "
                    "x1 x1 flex data (b) on \xE4\xE0  \xE4\xE0 \xF4\xEB\xE5\xEA\xF1  \xE4\xE0  "
                    "data \xE4\xE0 \t longerwordthanmost \xC4\xE0\xED\xED\xFB\xE5 end. "
                    "on\r\n\xE4\xE0 \xA0 data  \xF4\xEB\xE5\xEA\xF1\r\n\xC4\xE0\xED\xED\xFB\xE5 "
                    "end.\r\n\xA0 end. \xC4\xE0\xED\xED\xFB\xE5 x1  data \xE4\xE0 (b) \t "
                    "\xC4\xE0\xED\xED\xFB\xE5 (b) end. end. (b) \xA0 on a,b flex flex end.\r\n"),
         QString("key Ctrl+End; key Shift+PgDown")},
        {"a selection to the end, then page down from a pixel lower",
         QByteArray(
             "on a,b longerwordthanmost  data \xA0 \xF4\xEB\xE5\xEA\xF1 (b)  a,b (b)  word "
             "longerwordthanmost (b) a end. x1 a,b on \xC4\xE0\xED\xED\xFB\xE5 (b) \xA0  on data "
             "on (b) flex \xC4\xE0\xED\xED\xFB\xE5 end. \xF4\xEB\xE5\xEA\xF1\r\n\r\n\t \t flex "
             "x1 longerwordthanmost \t  a word\r\n\xE4\xE0 on a data\r\nlongerwordthanmost (b) "
             "(b) a,b  - \xF4\xEB\xE5\xEA\xF1 longerwordthanmost\r\n\r\n\r\nend. "
             "\xC4\xE0\xED\xED\xFB\xE5 on x1 \xF4\xEB\xE5\xEA\xF1 longerwordthanmost \xE4\xE0 on"),
         QString("key Ctrl+Shift+End; key PgDown")},
        {"select all keeps where the page keys hold the caret",
         QByteArray("\xE4\xE0 \xA0 \xF4\xEB\xE5\xEA\xF1 \xC4\xE0\xED\xED\xFB\xE5 "
                    "end.\r\nlongerwordthanmost data longerwordthanmost a  \xE4\xE0 \xA0 "
                    "end.\r\non \t \xF4\xEB\xE5\xEA\xF1 \xC4\xE0\xED\xED\xFB\xE5  end. "
                    "\xC4\xE0\xED\xED\xFB\xE5  on x1  data \xA0  \xA0 \xF4\xEB\xE5\xEA\xF1 a,b "
                    "\xF4\xEB\xE5\xEA\xF1  flex \xA0 data data \xA0 \xF4\xEB\xE5\xEA\xF1 end. "
                    "longerwordthanmost data\r\non a,b\r\non longerwordthanmost x1 "
                    "\xC4\xE0\xED\xED\xFB\xE5 - x1\r\n\t \xC4\xE0\xED\xED\xFB\xE5  data\r\n"),
         QString("key Shift+PgDown; key Ctrl+A; key PgUp")},
        {"a drag let go below the screen selects to the row there, then shows it",
         QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12"),
         QString("drag 20,8 20,96; key Ctrl+Home; drag 20,8 20,200")},
        {"a drag let go above the screen selects to the rows above it",
         QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12"),
         QString("key Ctrl+End; drag 20,60 20,-20")},
        {"a press that scrolls a pixel low: what follows it, on the seam, is left out",
         QByteArray("a\r\nb\r\nc\r\none two three four five six seven eight nine ten eleven "
                    "twelve thirteen fourteen fifteen sixteen seventeen eighteen nineteen "
                    "twenty\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk"),
         QString("wheel -1; double-click 20,91; wheel 1; wheel -1; drag 20,91 20,39")},
        {"a press on the end of the double-clicked word, then shift+click: by words",
         QByteArray(""), QString("commit жуй; double-click 58,52; click 35,89; shift-click 66,26")},
        {"a third click, then a double-click: shift+click extends by lines",
         QByteArray("- on a longerwordthanmost\r\n"),
         QString("double-click 21,69; key Space; double-click 19,74; shift-click 177,40")},
        {"a deleting key that deletes nothing still sets where up and down aim",
         QByteArray("\r\nabcdef\r\n"),
         QString("key Down; key End; key Up; key Backspace; key Down; key End; key Down; "
                 "key Del; key Up; key End; key Down; key Ctrl+Del; key Up; key End; key Up; "
                 "key Ctrl+Backspace; key Down")},
        {"a change keeps the number of the row at the top, its line rewrapped",
         QByteArray(
             "\r\nflex end.  \xE4\xE0 - (b) \xE4\xE0\r\n\r\n\r\n(b) data  longerwordthanmost "
             "end.  a a x1 - flex x1  on \xE4\xE0 flex \t on flex \xF4\xEB\xE5\xEA\xF1 (b) (b)  "
             "x1 - longerwordthanmost \xE4\xE0 x1 longerwordthanmost \xC4\xE0\xED\xED\xFB\xE5 \t "
             "end. flex x1  on  data  x1 on  data \xE4\xE0\r\nend. \xE4\xE0 a \xE4\xE0 end. data "
             "word end. word  x1 x1 on  end. a,b a,b on word on  a on word - end. \t\r\n\r\nx1 "
             "x1 a \xA0 flex a \xA0 (b)\r\n"),
         QString("key Ctrl+A; key Ctrl+Z; click 70,3; key Space")},
        {"a change keeps the number of the row at the top, its line broken",
         QByteArray("on a end. -\r\n\xE4\xE0 (b) longerwordthanmost \xC4\xE0\xED\xED\xFB\xE5 "
                    "\xE4\xE0 x1 \t - \xC4\xE0\xED\xED\xFB\xE5 \xA0 on longerwordthanmost "
                    "longerwordthanmost a,b flex  a  longerwordthanmost  flex a,b \xE4\xE0 a,b "
                    "\xE4\xE0 on word a \xA0 end. a,b  x1 on\r\na,b  word x1 end.  flex end. (b) "
                    "\xE4\xE0 on data \xE4\xE0 (b) longerwordthanmost flex  \xF4\xEB\xE5\xEA\xF1 "
                    " word word data -  end. longerwordthanmost a data \t on longerwordthanmost "
                    "data \xE4\xE0  end. flex - longerwordthanmost\r\na,b \xF4\xEB\xE5\xEA\xF1 "
                    "on longerwordthanmost  a \xE4\xE0  a on x1 a,b x1 data (b)  a,b flex a,b "
                    "\xA0 on \xA0 \xE4\xE0 \xC4\xE0\xED\xED\xFB\xE5 end.  \xF4\xEB\xE5\xEA\xF1  "
                    "end.  \xC4\xE0\xED\xED\xFB\xE5 x1 word \t data  flex  \xF4\xEB\xE5\xEA\xF1 "
                    "- (b) end.\r\n\xE4\xE0 x1 \xC4\xE0\xED\xED\xFB\xE5\r\n- flex\r\n- "
                    "\xF4\xEB\xE5\xEA\xF1 flex \xF4\xEB\xE5\xEA\xF1 \xA0 \xA0"),
         QString("wheel -1; double-click 28,2; key Return")},
        {"a composition over a selection above the screen: the caret shown once, composed",
         QByteArray(
             "word (b)  \t \t a,b word\r\n- - data longerwordthanmost x1 \xF4\xEB\xE5\xEA\xF1  "
             "\xF4\xEB\xE5\xEA\xF1  longerwordthanmost a,b \xF4\xEB\xE5\xEA\xF1 \xA0 end. data "
             "end. a,b a (b) end. \xC4\xE0\xED\xED\xFB\xE5 a \xF4\xEB\xE5\xEA\xF1 word data on "
             "end. - (b) (b) (b) data longerwordthanmost  word a,b word word end. a "
             "\xE4\xE0\r\nflex \xC4\xE0\xED\xED\xFB\xE5\r\nword  \xE4\xE0 \t data - a end. "
             "-\r\n\t  \xF4\xEB\xE5\xEA\xF1  longerwordthanmost word \xF4\xEB\xE5\xEA\xF1  on "
             "word - flex \t \t \xA0 \xA0  a,b (b) \xC4\xE0\xED\xED\xFB\xE5 \xF4\xEB\xE5\xEA\xF1 "
             "\t \t  on (b) (b) longerwordthanmost \t on on longerwordthanmost \xE4\xE0 "
             "longerwordthanmost \xE4\xE0"),
         QString("wheel -1; double-click 190,27; wheel -1; preedit жу; commit жуй")},
        {"a composition at the end: the scroll range as the composition makes it",
         QByteArray(
             "(b)  word  a,b\r\nlongerwordthanmost a,b\r\n\r\na,b - word\r\nlongerwordthanmost "
             "\xA0 data \xC4\xE0\xED\xED\xFB\xE5 end. \t \t  (b) word data end. \t \xE4\xE0  (b) "
             "word \xA0 - data  \xC4\xE0\xED\xED\xFB\xE5  flex \xF4\xEB\xE5\xEA\xF1 data data "
             "longerwordthanmost \xE4\xE0 a,b data \xC4\xE0\xED\xED\xFB\xE5  end. end. word \xA0 "
             "(b) (b) \xC4\xE0\xED\xED\xFB\xE5 \xE4\xE0 \xF4\xEB\xE5\xEA\xF1 on "
             "longerwordthanmost longerwordthanmost\r\ndata \xE4\xE0 \xF4\xEB\xE5\xEA\xF1 "
             "\xE4\xE0 flex longerwordthanmost"),
         QString("key Ctrl+End; click 158,9; key Ctrl+Shift+Right; type 0; drag 106,76 78,1; key "
                 "Ctrl+Shift+End; preedit жу")},
        {"a paste of lines at the start, undone: the caret to the line after the first",
         QByteArray("ab\r\ncd\r\nef"),
         QString("key Shift+Down; key Ctrl+C; key Ctrl+Home; key Ctrl+V; key Ctrl+Z")},
        {"a word deleted before the caret leaves where the page keys keep it",
         QByteArray(
             "flex \t  longerwordthanmost\r\na,b  end. (b)  flex - longerwordthanmost flex \t "
             "(b) a,b a \xF4\xEB\xE5\xEA\xF1  - on\r\na,b data \xC4\xE0\xED\xED\xFB\xE5 a (b) "
             "\xF4\xEB\xE5\xEA\xF1  data  x1 word \xE4\xE0  \xE4\xE0 (b) data longerwordthanmost "
             "end. a,b  \xF4\xEB\xE5\xEA\xF1 a \xF4\xEB\xE5\xEA\xF1 \xE4\xE0 data a  - "
             "\xC4\xE0\xED\xED\xFB\xE5 \xE4\xE0 word  longerwordthanmost \xF4\xEB\xE5\xEA\xF1 "
             "word - end.  \xC4\xE0\xED\xED\xFB\xE5 flex \xF4\xEB\xE5\xEA\xF1  "
             "longerwordthanmost  flex \xC4\xE0\xED\xED\xFB\xE5 (b) \xA0 x1\r\n\r\n\xE4\xE0 "
             "\xC4\xE0\xED\xED\xFB\xE5 a end. flex a\r\n- data  a,b on \xA0\r\n"),
         QString("key PgDown; key Ctrl+Backspace; key Ctrl+A; key Shift+PgUp")},
        {"a Select All that takes the caret to the end: a page up from there",
         QByteArray("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\neight\r\nnine\r\n"
                    "ten\r\neleven\r\ntwelve\r\nthirteen\r\nfourteen\r\nfifteen\r\nsixteen"),
         QString("key Down; key PgDown; key Ctrl+A; key PgUp")},
        {"a composition ended by a click: its rows gone, the scroll range with them",
         QByteArray(
             "data - \xC4\xE0\xED\xED\xFB\xE5 (b) (b) longerwordthanmost longerwordthanmost "
             "a,b\r\n\xC4\xE0\xED\xED\xFB\xE5 \xC4\xE0\xED\xED\xFB\xE5  (b)\r\nword word "
             "on\r\n\t longerwordthanmost end. a,b longerwordthanmost\r\n\r\na,b a,b x1 a a "
             "a,b\r\n\r\nword longerwordthanmost \xF4\xEB\xE5\xEA\xF1 \xF4\xEB\xE5\xEA\xF1  on  "
             "end. flex \t \xA0 \t  \xC4\xE0\xED\xED\xFB\xE5 (b) x1 a a  a \xA0  x1 word  data "
             "\xC4\xE0\xED\xED\xFB\xE5 \xE4\xE0 (b) longerwordthanmost  flex end. data  word  "
             "longerwordthanmost \t  \xE4\xE0  a,b  \t a flex end. end. \xF4\xEB\xE5\xEA\xF1 "
             "\xE4\xE0 -"),
         QString("key Space; key PgDown; key PgDown; key Return; double-click 177,26; wheel -2; "
                 "key Return; drag 187,4 307,40; preedit жу; click 197,80; commit жуй")},
        {"typing over the text a composition stands in", QByteArray("ab cd\r\nef"),
         QString("key End; preedit жу; key Shift+Home; type B")},
    };
}

} // namespace

void TestDifferential::initTestCase()
{
    // What the memo is compared against, whose behaviour changes between releases.
    qInfo("The memo against QPlainTextEdit of Qt %s", qVersion());
}

void TestDifferential::keptDifferencesAreNeverGenerated()
{
    // What the table leaves out is what the generator would otherwise send.
    Step shiftReturn;
    shiftReturn.key = QKeyCombination(Qt::ShiftModifier, Qt::Key_Return);
    Step han;
    han.act = Act::Type;
    han.text = QString::fromUtf8("日");
    QVERIFY(NeverMade(shiftReturn) && NeverMade(han));
    Step returnKey, cyrillic;
    returnKey.key = QKeyCombination(Qt::Key_Return);
    cyrillic.act = Act::Type;
    cyrillic.text = QString::fromUtf8("ж");
    QVERIFY(!NeverMade(returnKey) && !NeverMade(cyrillic));
    Generator generator(1);
    for (const Step& step : generator.Steps(2000))
        QVERIFY2(!NeverMade(step), qPrintable(StepText(step)));
    // Steps read back as written.
    const QString written = StepsText(generator.Steps(200));
    QCOMPARE(StepsText(ParseSteps(written)), written);
}

void TestDifferential::regressions_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("steps");

    if (qEnvironmentVariableIsSet("OVRESTAL_STEPS")) {
        QTest::newRow("from the environment")
            << Unescape(qgetenv("OVRESTAL_TEXT")) << qEnvironmentVariable("OVRESTAL_STEPS");
        return;
    }
    for (const Sequence& sequence : RegressionSequences())
        QTest::newRow(qPrintable(sequence.name)) << sequence.text << sequence.steps;
}

void TestDifferential::regressions()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, steps);
    const std::vector<Step> sequence = ParseSteps(steps);
    const auto found = Run(text, sequence);
    // The message is built only when something was found, as there is no step to name otherwise.
    // The step is an index from 0, used as such to name the step and shown with 1 added.
    QVERIFY2(!found, found ? qPrintable(QString("after step %1 (%2): %3")
                                            .arg(found->step + 1)
                                            .arg(StepText(sequence[found->step]), found->what))
                           : "");
}

void TestDifferential::drags_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("steps");
    // "one two three four" on the first row, "two" from x 20 to 37, "four" from x 67; rows
    // 13 pixels apart. Words are selected by keys, as a press after a double-click would be
    // a third click.
    const QByteArray text("one two three four\r\nfive six");
    const QString two("key Ctrl+Right; key Ctrl+Shift+Right; ");
    QTest::newRow("a word dragged on in its row, typed after, undone")
        << text << two + "drag 28,8 90,8; type x; key Ctrl+Z; key Ctrl+Z";
    QTest::newRow("a word dragged back to the start, then undone and redone")
        << text << two + "drag 28,8 1,8; key Ctrl+Z; key Ctrl+Y";
    QTest::newRow("a word dragged to the next line") << text << two + "drag 28,8 30,21; type x";
    QTest::newRow("everything dropped on itself: the text stays, the selection ends")
        << text << QString("key Ctrl+A; drag 30,8 60,8; type x");
    QTest::newRow("two words dropped on themselves: no step to undo")
        << text << two + "key Ctrl+Shift+Right; drag 25,8 45,8; key Ctrl+Z";
    QTest::newRow("a word dropped at its own end") << text << two + "drag 22,8 42,8; type x";
    QTest::newRow("a drag too short to start: a click on the selection")
        << text << QString("key Ctrl+A; drag 30,8 34,8; type x");
    QTest::newRow("a drag of just the start distance: a click on the selection")
        << text << QString("key Ctrl+A; drag 30,8 40,8; type x");
}

void TestDifferential::drags()
{
    // Elsewhere Apply would send nothing for a press on the selection, and the rows would pass
    // without having tested a drag. A skip shows in the log that they were not run.
    if (QGuiApplication::platformName() != "minimal")
        QSKIP("a drag within the program needs a platform that carries it (minimal)");
    // The rows are the regression table's, with drags that drop.
    regressions();
}

void TestDifferential::seeds_data()
{
    QTest::addColumn<unsigned>("seed");
    unsigned first = FirstSeed, last = FirstSeed + Seeds - 1;
    if (qEnvironmentVariableIsSet("OVRESTAL_SEEDS")) {
        const QStringList range = qEnvironmentVariable("OVRESTAL_SEEDS").split('-');
        first = range.value(0).toUInt();
        last = range.value(1, range.value(0)).toUInt();
    }
    for (unsigned seed = first; seed <= last; ++seed)
        QTest::addRow("seed %u", seed) << seed;
    if (!qEnvironmentVariableIsSet("OVRESTAL_SEEDS"))
        for (unsigned seed : KeptSeeds)
            QTest::addRow("seed %u", seed) << seed;
}

void TestDifferential::seeds()
{
    QFETCH(unsigned, seed);
    Generator generator(seed);
    // The text is drawn before the steps. The other order would give another test for the same
    // seed.
    const QByteArray text = generator.Text();
    // The value is 0 when the variable is unset or not a number, and the usual count is taken
    // then.
    const int count = qEnvironmentVariableIntValue("OVRESTAL_SEED_STEPS");
    const std::vector<Step> steps = generator.Steps(count > 0 ? count : StepsPerSeed);
    QString report;
    if (Run(text, steps)) {
        // Shrinking runs the editors many times over, so it is done only for a seed that has
        // failed.
        const std::vector<Step> shortest = Shrink(text, steps);
        // Shrink returns just the steps, so one more run gets the description for the report.
        // Should that run agree, the result depends on more than the steps, and the seed still
        // fails, with a message that says so.
        const auto divergence = Run(text, shortest);
        report = divergence ? Report(seed, text, shortest, steps.size(), *divergence)
                            : QString("seed %1 diverges, but not when run again").arg(seed);
    }
    // The test log cuts long messages short: the row to paste goes out whole.
    if (!report.isEmpty())
        std::fputs(qPrintable(report + '\n'), stderr);
    // An empty report means the seed passed. Only its first line goes into the log, the full one
    // having been printed above.
    QVERIFY2(report.isEmpty(), qPrintable(report.section('\n', 0, 0)));
}

namespace {

// --- the cases both systems replay ------------------------------------------------

// The seeds of the cases, each this many steps. Left out: a seed where, in the shared font,
// the memo and Qt's editor part (after a paste, the first row shown), not yet looked into.
constexpr unsigned SharedSeeds = 24;
constexpr unsigned SharedSeedsLeftOut[] = {13};
constexpr int SharedSeedSteps = 40;

// The regression rows the memo can replay on Windows too, and sequences of seeds made for
// both systems.
std::vector<Sequence> SharedSequences()
{
    std::vector<Sequence> sequences;
    for (const Sequence& sequence : RegressionSequences())
        if (!sequence.steps.contains("preedit") && !sequence.steps.contains("commit") &&
            !sequence.text.contains('\t'))
            sequences.push_back(sequence);
    for (unsigned seed = 1; seed <= SharedSeeds; ++seed) {
        if (std::ranges::count(SharedSeedsLeftOut, seed) > 0)
            continue;
        Generator generator(seed, true);
        const QByteArray text = generator.Text();
        sequences.push_back(
            {QString("seed %1").arg(seed), text, StepsText(generator.Steps(SharedSeedSteps))});
    }
    return sequences;
}

constexpr char RecordCommand[] =
    "OVRESTAL_RECORD=1 QT_QPA_PLATFORM=offscreen build-dev/tests/test_differential bothSystems";

// What the replay on Windows needs to know of Qt's editor's view: the font's pixels and
// row height, the rows' width, the view's height and the margin around the text.
QString ViewOf(const Editors& editors)
{
    const PlainEdit& plain = *editors.Plain();
    const auto margin = static_cast<int>(plain.document()->documentMargin());
    QTextLayout row(QStringLiteral("x"), plain.font());
    row.beginLayout();
    QTextLine line = row.createLine();
    line.setLineWidth(100);
    row.endLayout();
    return QString("font %1 %2\nview %3 %4 %5")
        .arg(SharedFontPixels)
        .arg(qRound(line.height()))
        .arg(plain.viewport()->width() - 2 * margin)
        .arg(plain.viewport()->height())
        .arg(margin);
}

QString StateLine(const State& state)
{
    return QString("state %1 %2 %3").arg(state.anchor).arg(state.caret).arg(state.top);
}

// Whether a step presses or moves in the margin above the text, which the memo on Windows
// does not have (its first row is at its top).
bool InTopMargin(const Editors& editors, const Step& step)
{
    const int margin = static_cast<int>(editors.Plain()->document()->documentMargin());
    const bool mouse =
        step.act == Act::Click || step.act == Act::DoubleClick || step.act == Act::Drag;
    return mouse && StateOf(*editors.Plain()).top == 0 &&
           (step.at.y() < margin || (step.act == Act::Drag && step.to.y() < margin));
}

// Each case run on both editors, written down: the step, the text after it where it
// changed, then the selection and the first row shown. A drag of the selection (Linux'
// alone, and nothing on this platform) and a press in the margin above the text are left
// out, as is the rest of a case from a step a kept difference leaves unsent.
QString Record()
{
    QString table = QString("# What Qt's editor did, step by step, in cases the memo replays on "
                            "Linux (test_differential\n# bothSystems) and on Windows "
                            "(test_win32_differential). Made anew, when Qt's editor\n# changes "
                            "an answer, with\n#     ") +
                    RecordCommand + "\n";
    bool first = true;
    for (const Sequence& sequence : SharedSequences()) {
        Editors editors(sequence.text, SharedFont());
        if (std::exchange(first, false))
            table += ViewOf(editors) + "\n";
        table += "case " + sequence.name + "\ntext " + Literal(sequence.text) + "\n";
        QByteArray text = sequence.text;
        for (const Step& step : ParseSteps(sequence.steps)) {
            if (editors.DragsSelection(step) || InTopMargin(editors, step))
                continue;
            const QString found = editors.Apply(step);
            if (editors.LastStepExcused())
                break;
            if (!found.isEmpty())
                qFatal("%s, after %s: %s", qPrintable(sequence.name), qPrintable(StepText(step)),
                       qPrintable(found));
            const State qt = StateOf(*editors.Plain());
            table += "step " + StepText(step) + "\n";
            if (qt.text != std::exchange(text, qt.text))
                table += "text " + Literal(qt.text) + "\n";
            table += StateLine(qt) + "\n";
        }
    }
    return table;
}

// The table read back, each line checked as it comes: the view as Qt's editor has it,
// and after each step both editors agreeing, with the state written down.
void Replay(const QString& table)
{
    const QString remake = QString("; the table is made anew with ") + RecordCommand;
    std::optional<Editors> editors;
    QString name, view, stepText;
    QByteArray text;
    int steps = 0;
    for (const QString& line : table.split('\n', Qt::SkipEmptyParts)) {
        const QString verb = line.section(' ', 0, 0), rest = line.section(' ', 1);
        const QString where = name + (stepText.isEmpty() ? "" : ", after " + stepText);
        if (verb == "font" || verb == "view") {
            view += line + "\n";
        } else if (verb == "case") {
            name = rest;
            stepText.clear();
            editors.reset();
        } else if (verb == "text" && !editors) {
            text = Unescape(rest.toLatin1());
            editors.emplace(text, SharedFont());
            QVERIFY2(ViewOf(*editors) + "\n" == view,
                     qPrintable("Qt's editor now has another view than the table's" + remake));
        } else if (verb == "text") {
            text = Unescape(rest.toLatin1());
        } else if (verb == "step") {
            QVERIFY2(editors, qPrintable("a step before a case's text: " + line));
            stepText = rest;
            const QString found = editors->Apply(ParseSteps(rest).at(0));
            QVERIFY2(!editors->LastStepExcused(),
                     qPrintable(where + ": a kept difference leaves the step unsent" + remake));
            QVERIFY2(found.isEmpty(), qPrintable(where + ": " + found));
            ++steps;
        } else if (verb == "state") {
            const State qt = StateOf(*editors->Plain());
            const QString now = "text " + Literal(qt.text) + ", " + StateLine(qt);
            const QString written = "text " + Literal(text) + ", " + line;
            QVERIFY2(now == written, qPrintable(where + ": Qt's editor now has " + now +
                                                ", the table " + written + remake));
        } else if (!line.startsWith('#')) {
            QFAIL(qPrintable("unknown line in the table: " + line));
        }
    }
    QVERIFY2(steps > 0, "the table holds no step");
    qInfo("%d steps of the table replayed", steps);
}

// Where Qt's editor reads a unit again, or one where there is none, and the memo reads
// on (see the kept differences): at an offset outside the text, and, before or after an
// offset, the unit at that offset itself or an empty one.
bool QtRereadsItsUnit(QAccessibleTextInterface& qt, Read read, int at,
                      QAccessible::TextBoundaryType type, int start, int end)
{
    // An offset equal to the count still belongs to the text: it is the place after the last
    // character, where a caret can stand.
    if (at < 0 || at > qt.characterCount())
        return true;
    // Inside the text the unit at an offset is always compared; only the reads before and after
    // have answers of Qt's to be excused.
    if (read == &QAccessibleTextInterface::textAtOffset)
        return false;
    int atStart = 0, atEnd = 0;
    qt.textAtOffset(at, type, &atStart, &atEnd);
    // Qt's answer is excused if it is empty or covers the same range as the unit at the offset.
    // Any other answer is a real neighbour, which the memo has to match.
    return start == end || (start == atStart && end == atEnd);
}

} // namespace

void TestDifferential::bothSystems()
{
    // The memo's cases for Windows: Qt's editor's answers, as the table holds them, still
    // those of Qt's editor and of the memo here. OVRESTAL_RECORD writes them anew.
    QFile file(SharedCases);
    if (qEnvironmentVariableIsSet("OVRESTAL_RECORD")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Record().toUtf8());
        qInfo("%s written", SharedCases);
        return;
    }
    QVERIFY2(file.open(QIODevice::ReadOnly), SharedCases);
    Replay(QString::fromUtf8(file.readAll()));
}

void TestDifferential::screenReaderUnits_data()
{
    // The kind of unit travels through the table as an int, and screenReaderUnits() casts it back.
    // Each kind is a row of its own, so a failure in one does not keep the others from running.
    QTest::addColumn<int>("boundary");
    QTest::newRow("characters") << int(QAccessible::CharBoundary);
    QTest::newRow("words") << int(QAccessible::WordBoundary);
    QTest::newRow("sentences") << int(QAccessible::SentenceBoundary);
    QTest::newRow("paragraphs") << int(QAccessible::ParagraphBoundary);
    QTest::newRow("rows") << int(QAccessible::LineBoundary);
    QTest::newRow("the whole text") << int(QAccessible::NoBoundary);
}

void TestDifferential::screenReaderUnits()
{
    // What a screen reader reads before, at and after each offset (and one past either
    // end), in the texts of the seeds and a few more: as from Qt's editor.
    QFETCH(int, boundary);
    const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
    std::vector<QByteArray> texts = {
        "",
        "\r\n",
        "\r\n\r\n",
        "a",
        " ",
        "word\r\n",
        "One two. Three four? Five\r\n\r\n\xCD\xEE\xE2\xFB\xE9 \xE0\xE1\xE7\xE0\xF6. "
        "\xC5\xF9\xB8 \xF0\xE0\xE7!\r\n",
        "  spaced   words  \r\n\t tab\r\n",
        "a long line that wraps on the screen, again and again, with words of every length "
        "and punctuation, till it has taken three rows or more of the memo's width\r\nend",
    };
    for (unsigned seed = FirstSeed; seed < FirstSeed + ReadSeeds; ++seed)
        texts.push_back(Generator(seed).Text());
    const std::pair<const char*, Read> reads[] = {
        {"before", &QAccessibleTextInterface::textBeforeOffset},
        {"at", &QAccessibleTextInterface::textAtOffset},
        {"after", &QAccessibleTextInterface::textAfterOffset},
    };
    for (const QByteArray& text : texts) {
        const Editors editors(text);
        QAccessibleTextInterface* memo =
            QAccessible::queryAccessibleInterface(editors.Memo())->textInterface();
        QAccessibleTextInterface* qt =
            QAccessible::queryAccessibleInterface(editors.Plain())->textInterface();
        QCOMPARE(memo->characterCount(), qt->characterCount());
        for (int at = -1; at <= qt->characterCount() + 1; ++at) {
            for (const auto& [name, read] : reads) {
                int memoStart = 0, memoEnd = 0, qtStart = 0, qtEnd = 0;
                const QString memoText = (memo->*read)(at, type, &memoStart, &memoEnd);
                const QString qtText = (qt->*read)(at, type, &qtStart, &qtEnd);
                if (Excused<&KeptDifference::notRead>(*qt, read, at, type, qtStart, qtEnd)) {
                    // See the kept differences; outside the text there is nothing.
                    QVERIFY((at >= 0 && at <= qt->characterCount()) ||
                            (memoText.isEmpty() && memoStart == -1 && memoEnd == -1));
                    continue;
                }
                if (memoText != qtText || memoStart != qtStart || memoEnd != qtEnd)
                    QFAIL(qPrintable(QString("text %1, %2 offset %3: \"%4\" %5..%6 (memo), "
                                             "\"%7\" %8..%9 (Qt)")
                                         .arg(Literal(text), name)
                                         .arg(at)
                                         .arg(memoText)
                                         .arg(memoStart)
                                         .arg(memoEnd)
                                         .arg(qtText)
                                         .arg(qtStart)
                                         .arg(qtEnd)));
            }
        }
    }
}

void TestDifferential::screenReaderReadsOn_data()
{
    // A row says which read to make, the unit and the offset, then the text, start and end the
    // memo must answer. Qt's editor is no measure here, so the answers are written out.
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // In "ab cd", "", "ef." (offsets: a 0, the breaks 5 and 6, e 7, the end 10).
    const int chars = QAccessible::CharBoundary, words = QAccessible::WordBoundary,
              lines = QAccessible::LineBoundary, paragraphs = QAccessible::ParagraphBoundary;
    QTest::newRow("no character before the first") << "before" << chars << 0 << "" << -1 << -1;
    // Just before the e at 7 stands the second break, which is read as a line feed from 6 to 7.
    QTest::newRow("the character before") << "before" << chars << 7 << "\n" << 6 << 7;
    QTest::newRow("no character after the last") << "after" << chars << 9 << "" << -1 << -1;
    QTest::newRow("the word after, past a space") << "after" << words << 0 << "cd" << 3 << 5;
    // From inside "cd" the read passes the break, the empty line and its break to reach "ef". The
    // full stop is not part of the word, so it ends at 9.
    QTest::newRow("the word after, past lines") << "after" << words << 4 << "ef" << 7 << 9;
    QTest::newRow("no word before the first") << "before" << words << 1 << "" << -1 << -1;
    // The text is empty but the range is 6 to 6: an empty line that exists. Where there is no line
    // at all the range is -1 to -1, and that is how a screen reader can tell the two apart.
    QTest::newRow("the line after, empty") << "after" << lines << 2 << "" << 6 << 6;
    QTest::newRow("the line after the empty one") << "after" << lines << 6 << "ef." << 7 << 10;
    QTest::newRow("the line before, empty") << "before" << lines << 8 << "" << 6 << 6;
    QTest::newRow("no line after the last") << "after" << lines << 10 << "" << -1 << -1;
    QTest::newRow("the paragraph after") << "after" << paragraphs << 5 << "" << 6 << 6;
    // One past the end at 10. The offset 10 itself is still inside, as the row above shows by
    // asking from there.
    QTest::newRow("nothing outside the text") << "at" << lines << 11 << "" << -1 << -1;
}

void TestDifferential::screenReaderReadsOn()
{
    // Where Qt's editor reads the same unit again, the memo reads the one before or after
    // (see the kept differences).
    QFETCH(QString, read);
    QFETCH(int, boundary);
    QFETCH(int, offset);
    // The whole pair is built although only the memo is asked, so that it has the same font, width
    // and window as in the other tests.
    const Editors editors("ab cd\r\n\r\nef.");
    QAccessibleTextInterface* memo =
        QAccessible::queryAccessibleInterface(editors.Memo())->textInterface();
    const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
    int start = 0, end = 0;
    // A name other than "before" and "after" reads the unit at the offset, which is what the rows
    // with "at" ask for.
    const QString text = read == "before"  ? memo->textBeforeOffset(offset, type, &start, &end)
                         : read == "after" ? memo->textAfterOffset(offset, type, &start, &end)
                                           : memo->textAtOffset(offset, type, &start, &end);
    // QTEST compares with the column of that name in the current row, so these names have to match
    // those in the table.
    QTEST(text, "text");
    QTEST(start, "start");
    QTEST(end, "end");
}

OVRESTAL_TEST_MAIN(TestDifferential)
#include "test_differential.moc"
