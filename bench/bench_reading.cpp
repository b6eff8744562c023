// Reading rules alone: ApplyReadingRules over bytes in memory, against a plain read()
// of the same file into memory.
#include "benchutil.h"
#include "textfile.h"

#include <cstdio>
#include <thread>

// Times ApplyReadingRules on generated bytes in memory against PlainRead of a file holding the
// same bytes, for both line-break styles and each size, and exits with 1 if any median ratio
// exceeds its budget.
int main()
{
    using namespace bench;
    const int reps = Repetitions();
    TempDir dir;
    std::printf("# Reading rules (nproc %u, %d repetitions)\n", std::thread::hardware_concurrency(),
                reps);
    PrintHeader("ApplyReadingRules(bytes) / read() of the file");
    bool allOk = true;
    for (const bool crlf : {true, false}) {
        for (const int mib : SizesMiB()) {
            // The name depends on the break style alone, so each size overwrites the file of the
            // size before.
            const std::string path = dir.File(crlf ? "crlf.daxo" : "lf.daxo");
            const std::string bytes = DaxoBytes(std::size_t(mib) << 20, crlf);
            WriteWholeFile(path, bytes);
            // Small files take well under a millisecond: repeat them inside one sample.
            const int inner = std::max(1, 64 / mib);
            // Adding up the result sizes keeps both results in use, so the timed work cannot be
            // dropped as dead.
            std::size_t sink = 0;
            const Figure f = Interleave(
                reps,
                [&] {
                    // Only the call itself is clocked; the string is freed outside TimeMs. The
                    // mean is per call: 64 calls at 1 MiB, 4 at 16, 1 from 64 up.
                    double total = 0;
                    for (int i = 0; i < inner; ++i) {
                        std::string read;
                        total += TimeMs([&] { read = PlainRead(path); });
                        sink += read.size();
                    }
                    return total / inner;
                },
                [&] {
                    double total = 0;
                    for (int i = 0; i < inner; ++i) {
                        std::string text;
                        total += TimeMs([&] { text = ApplyReadingRules(bytes); });
                        sink += text.size();
                    }
                    return total / inner;
                });
            // PrintRow runs before the &=, so a missed budget still leaves later rows measured and
            // printed.
            allOk &= PrintRow("reading rules", crlf, mib, f, crlf ? 1.5 : 3.0);
            if (sink == 0)
                std::printf("(nothing read)\n");
        }
    }
    return allOk ? 0 : 1;
}
