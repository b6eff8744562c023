// Keys with a screen reader listening: every key at the start, the middle and the end of a
// 64 MiB text, fresh and after 5,000 edits, each timed until it is painted, with a client
// that asks what an AT-SPI screen reader asks of each event (the caret, the length, the
// line at the caret) beside the same keys with none listening. The keys go to the
// program's own memo, in turn with and without the client, the order alternating.
//
//   bench_reader    exits non-zero when a key with the client takes over 16 ms
#include "Unit1.h"
#include "application.h"
#include "benchutil.h"
#include "memoeditor.h"
#include "qtpeer.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <array>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

using namespace bench;

// A key shows within one frame at 60 Hz, whoever listens.
constexpr double FrameMs = 16;
constexpr int Edits = 5'000;

// What a screen reader asks back as it is told of a change: through the AT-SPI bridge,
// the caret, the length, and the line the caret is in, which it reads out.
void AskBack(QAccessibleEvent* event)
{
    QAccessibleInterface* object = event->accessibleInterface();
    QAccessibleTextInterface* text = object ? object->textInterface() : nullptr;
    if (!text)
        return;
    switch (event->type()) {
    case QAccessible::TextCaretMoved: {
        int start = 0, end = 0;
        const int caret = text->cursorPosition();
        (void)text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end);
        (void)text->characterCount();
        break;
    }
    case QAccessible::TextSelectionChanged: {
        int start = 0, end = 0;
        text->selection(0, &start, &end);
        break;
    }
    case QAccessible::TextUpdated:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
        (void)text->characterCount();
        break;
    default:
        break;
    }
}

// A screen reader listening while it lives.
class Listening
{
public:
    explicit Listening(QPlatformAccessibility* platform) : platform_(platform)
    {
        previous_ = QAccessible::installUpdateHandler(&AskBack);
        platform_->setActive(true);
    }
    ~Listening()
    {
        platform_->setActive(false);
        QAccessible::installUpdateHandler(previous_);
    }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

private:
    QPlatformAccessibility* platform_;
    QAccessible::UpdateHandler previous_ = nullptr;
};

struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Edits and moves, leaving the text as long as it was.
constexpr std::array<Key, 12> Keys = {{{Qt::Key_X},
                                       {Qt::Key_Y},
                                       {Qt::Key_Backspace},
                                       {Qt::Key_Backspace},
                                       {Qt::Key_Return},
                                       {Qt::Key_Left},
                                       {Qt::Key_Delete},
                                       {Qt::Key_Right, Qt::ShiftModifier},
                                       {Qt::Key_Z},
                                       {Qt::Key_Down},
                                       {Qt::Key_Up},
                                       {Qt::Key_Z, Qt::ControlModifier}}};

// Every key once at `pos`, each timed until it is painted.
std::vector<double> KeysAt(MemoEditor* memo, std::size_t pos)
{
    memo->SetSelection(pos, pos);
    memo->repaint();
    std::vector<double> times;
    for (const Key& key : Keys)
        times.push_back(TimeMs([&] {
            QTest::keyClick(memo, key.key, key.modifiers);
            memo->repaint();
        }));
    return times;
}

struct Place
{
    const char* name;
    double share; // of the text's length
};
constexpr Place Places[] = {{"start", 0}, {"middle", 0.5}, {"end", 1}};

// One row per place: both sides' median and worst; the budget is the client's worst.
bool Rows(MemoEditor* memo, const char* phase, int reps)
{
    bool ok = true;
    for (const Place& place : Places) {
        std::vector<double> quiet, heard, ratios;
        const auto at = [&] {
            return static_cast<std::size_t>(double(memo->Store().Size()) * place.share);
        };
        const auto side = [&](bool listening) {
            std::optional<Listening> client;
            if (listening)
                client.emplace(QGuiApplicationPrivate::platformIntegration()->accessibility());
            const std::vector<double> times = KeysAt(memo, at());
            (listening ? heard : quiet)
                .insert((listening ? heard : quiet).end(), times.begin(), times.end());
            return Summarize(times).median;
        };
        // One warm-up of both, whose keys count for the worst: the first key a client
        // hears deep in a text is a key too.
        side(false);
        side(true);
        for (int i = 0; i < reps; ++i) {
            const bool first = i % 2 == 0;
            const double a = side(!first), b = side(first);
            ratios.push_back(first ? b / a : a / b);
        }
        const Summary q = Summarize(quiet), h = Summarize(heard), r = Summarize(ratios);
        const bool within = h.max <= FrameMs;
        ok = ok && within;
        std::printf("| %s | %s | %.2f | %s | %s | %s | %s | worst <= %.0f ms %s |\n", phase,
                    place.name, r.median, Measure(h.median, "ms").c_str(),
                    Measure(h.max, "ms").c_str(), Measure(q.median, "ms").c_str(),
                    Measure(q.max, "ms").c_str(), FrameMs, within ? "ok" : "MISSED");
        std::fflush(stdout);
    }
    return ok;
}

} // namespace

int main()
{
    Application->Initialize();
    Application->CreateForm(Form1);
    if (!Form1)
        return 1;
    if (!QGuiApplicationPrivate::platformIntegration()->accessibility()) {
        std::printf("bench_reader: this platform has no accessibility\n");
        return 1;
    }
    Form1->Show();
    QCoreApplication::processEvents();
    const TempDir dir;
    const std::string file = dir.File("large.daxo");
    WriteWholeFile(file, DaxoBytes(std::size_t(64) << 20, true));
    Form1->Memo1->Lines->LoadFromFile(file);
    Form1->Memo1->SetFocus();
    MemoEditor* memo = EditorOf(Form1->Memo1);
    const int reps = Repetitions();
    std::printf("\n## Keys with a screen reader listening (64 MiB, %zu keys a place, %d "
                "repetitions a side)\n\n",
                Keys.size(), reps);
    std::printf("| text | place | ratio median | listened median | worst | alone median | "
                "worst | budget |\n|---|---|---|---|---|---|---|---|\n");
    bool ok = Rows(memo, "as opened", reps);
    std::mt19937 random(17);
    for (int i = 0; i < Edits; ++i) {
        const auto pos =
            std::uniform_int_distribution<std::size_t>(0, memo->Store().Size())(random);
        memo->ReplaceText(pos, pos, i % 7 == 0 ? QStringLiteral("\n") : QStringLiteral("x"));
    }
    ok = Rows(memo, "after 5,000 edits", reps) && ok;
    std::_Exit(ok ? 0 : 1); // tearing down a large text tells nothing
}
