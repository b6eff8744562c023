// Start-up: whole processes on the offscreen platform, from spawn until the first
// frame of the window is painted; the program's entry against a plain Qt window.
#include "benchprocess.h"
#include "benchutil.h"

#include <cstdio>
#include <thread>

namespace {

// Milliseconds from spawning the program to the first frame it reports.
double SpawnToFirstFrame(const std::string& program)
{
    const bench::ChildRun run = bench::RunChild({program});
    if (run.output.empty())
        throw std::runtime_error(program + " painted no frame");
    return double(std::stoll(run.output) - run.startNs) / 1e6;
}

} // namespace

int main()
{
    using namespace bench;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string form = Sibling("startup_form");
    const std::string plain = Sibling("startup_plain");
    // Processes are cheap to start: a few more samples than elsewhere.
    const int reps = std::max(Repetitions(), 11);
    std::printf("# Start-up (nproc %u, %d repetitions)\n", std::thread::hardware_concurrency(),
                reps);
    std::printf("\n## Spawn to first frame: program entry / plain Qt window\n\n");
    const Figure f = Interleave(
        reps, [&] { return SpawnToFirstFrame(plain); }, [&] { return SpawnToFirstFrame(form); });
    const double budget = 1.20;
    const bool ok = f.ratio.median <= budget;
    std::printf("| figure | ratio median | min | max | budget | candidate median | baseline "
                "median |\n|---|---|---|---|---|---|---|\n");
    std::printf("| start-up | %.3f | %.3f | %.3f | <= %.2f %s | %.1f ms | %.1f ms |\n",
                f.ratio.median, f.ratio.min, f.ratio.max, budget, ok ? "ok" : "MISSED",
                f.candidate.median, f.baseline.median);
    return ok ? 0 : 1;
}
