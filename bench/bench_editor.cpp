// The editor: opening and saving on the real form against a bare QPlainTextEdit in
// the same process.
//
//   bench_editor                 open and save figures
//   bench_editor --child form|plain|read <file>
//                                one sample for bench_memory: prints peak RSS (KiB) and ms
//                                (read: the file read whole into a new buffer, alone)
#include "Unit1.h"
#include "application.h"
#include "benchprocess.h"
#include "benchutil.h"
#include "qtext.h"
#include "qtpeer.h"
#include "textfile.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <thread>

namespace {

using namespace bench;

void Settle()
{
    QCoreApplication::processEvents();
}

long MaxRssKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The editor text of a file as the memo makes it, and its document text.
struct Text
{
    std::string bytes; // reading rules applied: what a save writes back
    QString document;
};

Text EditorText(const std::string& path)
{
    Text text;
    text.bytes = ApplyReadingRules(PlainRead(path));
    text.document = FromAnsi(text.bytes).remove(u'\r');
    return text;
}

// A bare editor set up as Memo1 is: size, font, wrapping, scroll bars; shown.
void LikeMemo(QPlainTextEdit& bare, const QWidget* memo)
{
    bare.setFont(memo->font());
    bare.resize(memo->size());
    bare.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bare.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.show();
}

void WriteNewFile(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? std::size_t(n) : 0;
    }
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok)
        throw std::runtime_error("cannot write " + path);
}

bool OpenAndSave(const TempDir& dir, int reps)
{
    const QWidget* memo = WidgetOf(Form1->Memo1);
    QPlainTextEdit bare;
    LikeMemo(bare, memo);
    Settle();

    const auto emptyBoth = [&] {
        Form1->Memo1->Lines->Text = AnsiString();
        bare.setPlainText(QString());
        Settle();
    };

    bool allOk = true;
    struct Row
    {
        bool crlf;
        int mib;
        Figure open, save;
    };
    std::vector<Row> rows;
    for (const bool crlf : {true, false}) {
        for (const int mib : SizesMiB()) {
            const std::string path = dir.File(crlf ? "crlf.daxo" : "lf.daxo");
            WriteWholeFile(path, DaxoBytes(std::size_t(mib) << 20, crlf));
            const Text text = EditorText(path);
            Row row{crlf, mib, {}, {}};

            row.open = Interleave(
                reps,
                [&] {
                    return TimeMs([&] {
                        bare.setPlainText(text.document);
                        Settle();
                    });
                },
                [&] {
                    return TimeMs([&] {
                        Form1->Memo1->Lines->LoadFromFile(path);
                        Settle();
                    });
                },
                emptyBoth);

            // Both hold the text; each save goes to a new file (the one before is
            // removed untimed), so neither pays for freeing an old file's blocks.
            Form1->Memo1->Lines->LoadFromFile(path);
            bare.setPlainText(text.document);
            Settle();
            const std::string memoTarget = dir.File("memo.daxo");
            const std::string bareTarget = dir.File("bare.daxo");
            std::size_t sink = 0;
            row.save = Interleave(
                reps,
                [&] {
                    return TimeMs([&] {
                        const QString raw = bare.document()->toRawText();
                        sink += std::size_t(raw.size());
                        WriteNewFile(bareTarget, text.bytes);
                    });
                },
                [&] { return TimeMs([&] { Form1->Memo1->Lines->SaveToFile(memoTarget); }); },
                [&] {
                    ::unlink(memoTarget.c_str());
                    ::unlink(bareTarget.c_str());
                });
            if (PlainRead(memoTarget) != text.bytes || sink == 0)
                throw std::runtime_error("the memo saved other bytes than it opened");
            rows.push_back(row);
            emptyBoth();
        }
    }
    PrintHeader("Open: Memo1->Lines->LoadFromFile / bare QPlainTextEdit::setPlainText");
    for (const Row& row : rows)
        allOk &= PrintRow("open", row.crlf, row.mib, row.open, 1.10);
    PrintHeader("Save: Memo1->Lines->SaveToFile / toRawText + write + fsync");
    for (const Row& row : rows)
        allOk &= PrintRow("save", row.crlf, row.mib, row.save, 1.25);
    return allOk;
}

// One process per sample: the form's memo or a bare editor opens the file; prints the
// peak resident size in KiB and the time taken. It must be started by a small
// process: a new program's ru_maxrss starts at its parent's when spawned with a
// shared address space.
int MemoryChild(const std::string& which, const std::string& path)
{
    if (which == "form") {
        Application->Initialize();
        Application->CreateForm(Form1);
        Form1->Show();
        Settle();
        const double ms = TimeMs([&] {
            Form1->Memo1->Lines->LoadFromFile(path);
            Settle();
        });
        std::printf("%ld %.1f\n", MaxRssKiB(), ms);
    } else if (which == "read") {
        // The least an editor must do: one read into memory nobody wrote before.
        const double ms = TimeMs([&] {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat status = {};
            ::fstat(fd, &status);
            const auto size = static_cast<std::size_t>(status.st_size);
            const auto buffer = std::make_unique_for_overwrite<char[]>(size);
            for (std::size_t done = 0; done < size;) {
                const ssize_t n = ::read(fd, buffer.get() + done, size - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
        std::printf("%ld %.1f\n", MaxRssKiB(), ms);
    } else {
        int argc = 1;
        char name[] = "bench_editor";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        QPlainTextEdit bare;
        bare.resize(321, 97);
        bare.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        bare.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bare.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bare.show();
        Settle();
        const double ms = TimeMs([&] {
            std::string bytes = PlainRead(path);
            QString document = FromAnsi(bytes).remove(u'\r');
            std::string().swap(bytes);
            bare.setPlainText(document);
            Settle();
        });
        std::printf("%ld %.1f\n", MaxRssKiB(), ms);
    }
    std::fflush(stdout);
    // Tearing down a large document takes long and tells nothing.
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (const std::vector<std::string> own = OwnArguments(argc, argv);
        own.size() == 3 && own[0] == "--child")
        return MemoryChild(own[1], own[2]);

    Application->Initialize();
    QApplication::setQuitOnLastWindowClosed(false);
    Application->CreateForm(Form1);
    if (!Form1)
        return 1;
    Form1->Show();
    Settle();
    const TempDir dir;

    const int reps = Repetitions();
    std::printf("# Editor (nproc %u, %d repetitions)\n", std::thread::hardware_concurrency(), reps);
    const bool ok = OpenAndSave(dir, reps);
    Application->Finalize();
    return ok ? 0 : 1;
}
