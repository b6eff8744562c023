// Memory: peak resident size after opening the largest file, the form's Memo1 against
// a bare QPlainTextEdit, each in a process of its own (bench_editor --child).
//
//   bench_memory                 the figure, for both kinds of line break
//   bench_memory --capacity [MiB]
//                                a file exactly at the memo's capacity (or of MiB): time
//                                and memory of opening it, against reading it alone
//
// This driver stays small on purpose: a program spawned with a shared address space
// starts its ru_maxrss at its parent's.
#include "benchprocess.h"
#include "benchutil.h"
#include "memo.h"

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace bench;

struct Sample
{
    double kib = 0, ms = 0;
};

Sample Run(const char* which, const std::string& path)
{
    const std::string out = RunChild({Sibling("bench_editor"), "--child", which, path}).output;
    Sample sample;
    if (std::sscanf(out.c_str(), "%lf %lf", &sample.kib, &sample.ms) != 2)
        throw std::runtime_error("no sample from bench_editor");
    return sample;
}

int Capacity(const TempDir& dir, std::size_t size)
{
    const std::string path = dir.File("capacity.daxo");
    {
        std::string bytes = DaxoBytes(size, true);
        bytes.resize(size);
        WriteWholeFile(path, bytes);
    }
    std::printf("# A file of %zu bytes (CR LF; the capacity is %zu), nproc %u\n\n", size,
                MemoCapacity, std::thread::hardware_concurrency());
    std::vector<double> peaks;
    const Figure open = Interleave(
        Repetitions(), [&] { return Run("read", path).ms; },
        [&] {
            const Sample sample = Run("form", path);
            peaks.push_back(sample.kib / 1024);
            return sample.ms;
        });
    std::printf("| figure | ratio median | min | max | budget | open | read alone | peak RSS |\n"
                "|---|---|---|---|---|---|---|---|\n");
    const bool ok = open.ratio.median <= 1.5;
    std::printf("| open / read alone | %.3f | %.3f | %.3f | <= 1.50 %s | %s | %s | %.0f MiB |\n",
                open.ratio.median, open.ratio.min, open.ratio.max, ok ? "ok" : "MISSED",
                Measure(open.candidate.median, "ms").c_str(),
                Measure(open.baseline.median, "ms").c_str(), Summarize(peaks).median);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const TempDir dir;
    if (argc >= 2 && std::strcmp(argv[1], "--capacity") == 0)
        return Capacity(dir, argc > 2 ? std::size_t(std::atoi(argv[2])) << 20 : MemoCapacity);

    const int reps = Repetitions();
    const int mib = SizesMiB().back();
    std::printf("# Memory (nproc %u, %d repetitions)\n", std::thread::hardware_concurrency(), reps);
    PrintHeader("Memory: peak RSS, the file in Memo1 / in a bare QPlainTextEdit");
    bool allOk = true;
    for (const bool crlf : {true, false}) {
        const std::string path = dir.File(crlf ? "crlf.daxo" : "lf.daxo");
        WriteWholeFile(path, DaxoBytes(std::size_t(mib) << 20, crlf));
        const Figure f = Interleave(
            reps, [&] { return Run("plain", path).kib; }, [&] { return Run("form", path).kib; });
        allOk &= PrintRow("memory", crlf, mib, f, 1.15, "KiB");
    }
    return allOk ? 0 : 1;
}
