// The file dialogs with a populated icon folder: 375 icon folders under hicolor, as a
// few dozen installed programs leave them, with no icon cache. Candidate: the program's
// two dialogs (spawned dialog_rounds) with that folder in XDG_DATA_DIRS; baseline: the
// same with an empty folder there. Run it under an X server (Qt's offscreen platform
// has no icon theme, so it would look nothing up). Each dialog lists a folder of 1,000 files and
// takes a full path typed through a folder of 1,000 entries; the figure is the time from
// the click until the file is read or written. Besides the ratio, the candidate's median
// must stay within 100 ms.
#include "benchutil.h"

#include <cstdio>
#include <sstream>

namespace {

using namespace bench;

constexpr int Entries = 1000;
constexpr int IconFolders = 375;
constexpr double Bound = 100; // ms, the candidate's median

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

struct Rounds
{
    double open = 0, save = 0;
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
    std::string name;
    double shown, shownListed, typed, done;
    while (lines >> name >> shown >> shownListed >> typed >> done)
        (name == "open" ? rounds.open : rounds.save) = done;
    if (rounds.open <= 0 || rounds.save <= 0)
        throw std::runtime_error("dialog_rounds gave no times: " + run.output);
    return rounds;
}

} // namespace

int main()
{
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

    std::vector<double> openRatios, saveRatios, openTimes, saveTimes, openBase, saveBase;
    const int reps = Repetitions();
    std::string lastDetail;
    auto once = [&](bool candidate) {
        return RunRounds((candidate ? populated : empty) + ":" + types, listed, openPath, savePath);
    };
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
        openRatios.push_back(cand.open / base.open);
        saveRatios.push_back(cand.save / base.save);
        openTimes.push_back(cand.open);
        saveTimes.push_back(cand.save);
        openBase.push_back(base.open);
        saveBase.push_back(base.save);
        lastDetail = cand.detail;
    }

    std::printf("\n## File dialogs, %d icon folders (ratio to an empty icon folder; "
                "the candidate within %.0f ms)\n\n",
                IconFolders, Bound);
    std::printf("| dialog | ratio median | min | max | budget | candidate median | worst | "
                "baseline median |\n|---|---|---|---|---|---|---|---|\n");
    bool ok = true;
    auto row = [&](const char* name, const std::vector<double>& ratios,
                   const std::vector<double>& times, const std::vector<double>& base) {
        const Summary r = Summarize(ratios), c = Summarize(times), b = Summarize(base);
        const bool within = r.median <= 1.5 && c.median <= Bound;
        ok = ok && within;
        std::printf("| %s | %.3f | %.3f | %.3f | <= 1.50, <= %.0f ms %s | %s | %s | %s |\n", name,
                    r.median, r.min, r.max, Bound, within ? "ok" : "MISSED",
                    Measure(c.median, "ms").c_str(), Measure(c.max, "ms").c_str(),
                    Measure(b.median, "ms").c_str());
    };
    row("open: shown, 1,000 files listed, path typed, file read", openRatios, openTimes, openBase);
    row("save: shown, 1,000 files listed, path typed, file on disk", saveRatios, saveTimes,
        saveBase);
    std::printf("\nlast candidate run, ms from the click (shown, listed, typed, done):\n%s",
                lastDetail.c_str());
    return ok ? 0 : 1;
}
