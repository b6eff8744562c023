// The file dialogs with a populated icon folder: 375 icon folders under hicolor, as a
// few dozen installed programs leave them, with no icon cache. Candidate: the program's
// two dialogs (spawned dialog_rounds) with that folder in XDG_DATA_DIRS; baseline: the
// same with an empty folder there. Each dialog lists a folder of 1,000 files and takes a
// full path typed through a folder of 1,000 entries. Figures: the time from the click
// until the name is accepted (which must also stay within 100 ms) and until the file is
// read, or written and on disk. Run it under an X server: Qt's offscreen platform has no
// icon theme, so it would look nothing up.
#include "benchprocess.h"
#include "benchutil.h"

#include <cstdio>
#include <sstream>

namespace {

using namespace bench;

constexpr int Entries = 1000;
constexpr int IconFolders = 375;
constexpr double Bound = 100; // ms, the candidate's median until the name is accepted
constexpr double RatioBudget = 1.5;

// share/icons/hicolor with an index.theme naming every folder, as the hicolor theme has
// them: sizes by contexts, most of them empty.
void MakeIconFolders(const std::string& share)
{
    const std::string theme = share + "/icons/hicolor";
    static constexpr const char* contexts[] = {"actions",  "animations", "apps",    "categories",
                                               "devices",  "emblems",    "emotes",  "filesystems",
                                               "intl",     "mimetypes",  "places",  "status",
                                               "stock/io", "stock/net",  "symbolic"};
    std::string directories, sections;
    int made = 0;
    for (int size = 8; made < IconFolders; size += 2)
        for (const char* context : contexts) {
            if (made == IconFolders)
                break;
            const std::string name =
                std::to_string(size) + "x" + std::to_string(size) + "/" + context;
            std::filesystem::create_directories(theme + "/" + name);
            directories += (made ? "," : "") + name;
            sections += "\n[" + name + "]\nSize=" + std::to_string(size) +
                        "\nContext=Applications\nType=Threshold\n";
            ++made;
        }
    WriteWholeFile(theme + "/index.theme", "[Icon Theme]\nName=Hicolor\nComment=Fallback icon "
                                           "theme\nHidden=true\nDirectories=" +
                                               directories + "\n" + sections);
}

// Milliseconds from the click, per dialog: until the name was accepted, and until the
// command was done.
struct Rounds
{
    double openAccepted = 0, openDone = 0, saveAccepted = 0, saveDone = 0;
    std::string detail; // the child's lines
};

Rounds RunRounds(const std::string& share, const std::string& listed, const std::string& openPath,
                 const std::string& savePath)
{
    ::setenv("XDG_DATA_DIRS", share.c_str(), 1);
    std::filesystem::remove(savePath);
    const ChildRun run =
        RunChild({Sibling("dialog_rounds"), listed, std::to_string(Entries), openPath, savePath});
    Rounds rounds;
    rounds.detail = run.output;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name;
        double shown = 0, listedAt = 0, typed = 0, accepted = 0, done = 0;
        fields >> name >> shown >> listedAt >> typed >> accepted >> done;
        if (name == "open") {
            rounds.openAccepted = accepted;
            rounds.openDone = done;
        } else if (name == "save") {
            rounds.saveAccepted = accepted;
            rounds.saveDone = done;
        }
    }
    if (rounds.openAccepted <= 0 || rounds.saveAccepted <= 0)
        throw std::runtime_error("dialog_rounds gave no times: " + run.output);
    return rounds;
}

// One figure's samples, candidate and baseline pair by pair.
struct Samples
{
    std::vector<double> ratios, candidate, baseline;

    void Add(double c, double b)
    {
        ratios.push_back(c / b);
        candidate.push_back(c);
        baseline.push_back(b);
    }
};

} // namespace

int main()
try {
    TempDir dir;
    // Both sides see the system's MIME types and no other icons: no home, no system theme.
    const std::string types = dir.File("types"), home = dir.File("home");
    std::filesystem::create_directories(types);
    std::filesystem::create_directories(home);
    std::filesystem::create_directory_symlink("/usr/share/mime", types + "/mime");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    const std::string populated = dir.File("populated"), empty = dir.File("empty");
    MakeIconFolders(populated);
    std::filesystem::create_directories(empty);
    const std::string text = DaxoBytes(4096, true);
    std::filesystem::create_directories(dir.File("listed"));
    for (int i = 0; i < Entries; ++i)
        WriteWholeFile(dir.File("listed/file" + std::to_string(i) + ".daxo"), text);
    // The folder typed through: half folders, half files of several types.
    static constexpr const char* suffixes[] = {".daxo", ".txt", ".png", ".pdf", ".tar.gz"};
    for (int i = 1; i < Entries / 2; ++i) {
        std::filesystem::create_directories(dir.File("through/folder" + std::to_string(i)));
        WriteWholeFile(dir.File("through/file" + std::to_string(i) + suffixes[i % 5]), "x");
    }
    std::filesystem::create_directories(dir.File("through/target"));
    WriteWholeFile(dir.File("through/file0.daxo"), "x");
    WriteWholeFile(dir.File("through/target/in.daxo"), text);
    const std::string listed = dir.File("listed/file0.daxo");
    const std::string openPath = dir.File("through/target/in.daxo");
    const std::string savePath = dir.File("through/target/out.daxo");

    const int reps = Repetitions();
    std::string lastDetail;
    auto once = [&](bool candidate) {
        return RunRounds((candidate ? populated : empty) + ":" + types, listed, openPath, savePath);
    };
    Samples openAccepted, openDone, saveAccepted, saveDone;
    once(false);
    once(true);
    for (int i = 0; i < reps; ++i) {
        Rounds base, cand;
        if (i % 2 == 0) {
            base = once(false);
            cand = once(true);
        } else {
            cand = once(true);
            base = once(false);
        }
        openAccepted.Add(cand.openAccepted, base.openAccepted);
        openDone.Add(cand.openDone, base.openDone);
        saveAccepted.Add(cand.saveAccepted, base.saveAccepted);
        saveDone.Add(cand.saveDone, base.saveDone);
        lastDetail = cand.detail;
    }

    std::printf("\n## File dialogs, %d icon folders (ratio to an empty icon folder)\n\n",
                IconFolders);
    std::printf("| from the click until | ratio median | min | max | budget | candidate median | "
                "worst | baseline median |\n|---|---|---|---|---|---|---|---|\n");
    bool ok = true;
    // The dialog's own part has a bound besides the ratio; the command's end, a flush to
    // the disk among it, only the ratio.
    auto row = [&](const char* name, const Samples& samples, bool bounded) {
        const Summary r = Summarize(samples.ratios), c = Summarize(samples.candidate),
                      b = Summarize(samples.baseline);
        const bool within = r.median <= RatioBudget && (!bounded || c.median <= Bound);
        ok = ok && within;
        const std::string budget = bounded ? " and " + Measure(Bound, "ms") : "";
        std::printf("| %s | %.3f | %.3f | %.3f | <= %.2f%s %s | %s | %s | %s |\n", name, r.median,
                    r.min, r.max, RatioBudget, budget.c_str(), within ? "ok" : "MISSED",
                    Measure(c.median, "ms").c_str(), Measure(c.max, "ms").c_str(),
                    Measure(b.median, "ms").c_str());
    };
    row("open dialog: shown, 1,000 files listed, path typed, name accepted", openAccepted, true);
    row("open: the file read", openDone, false);
    row("save dialog: shown, 1,000 files listed, path typed, name accepted", saveAccepted, true);
    row("save: the file on disk", saveDone, false);
    std::printf(
        "\nlast candidate run, ms from the window's showing until the dialogs were prepared,"
        "\nthen from the click (shown, listed, typed, accepted, done):\n%s",
        lastDetail.c_str());
    std::fflush(stdout);
    return ok ? 0 : 1;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench_dialogs: %s\n", error.what());
    return 1;
}
