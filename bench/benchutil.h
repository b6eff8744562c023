#pragma once

// What every benchmark shares: DAXO files made on the spot, a temporary folder, a
// clock, and figures that are ratios of a candidate to a baseline measured in turn.

#include "codepage.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

inline double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Repetitions per figure: OVRESTAL_BENCH_REPS, 7 unless set.
inline int Repetitions()
{
    const char* reps = std::getenv("OVRESTAL_BENCH_REPS");
    const int n = reps ? std::atoi(reps) : 0;
    return n > 0 ? n : 7;
}

// Sizes in MiB: OVRESTAL_BENCH_SIZES ("1,16,64" unless set).
inline std::vector<int> SizesMiB()
{
    const char* sizes = std::getenv("OVRESTAL_BENCH_SIZES");
    std::string list = sizes && *sizes ? sizes : "1,16,64";
    std::vector<int> result;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        if (const int n = std::atoi(list.substr(at, comma - at).c_str()); n > 0)
            result.push_back(n);
        at = comma + 1;
    }
    return result;
}

// A folder of its own under $TMPDIR (or /tmp), removed with everything in it.
class TempDir
{
public:
    TempDir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ovrestal-bench-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// Windows-1251 bytes for a UTF-8 literal (Cyrillic and ASCII only).
inline std::string ToCp1251(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char16_t ch = lead;
        if (lead >= 0xC0 && i + 1 < utf8.size()) {
            ch = static_cast<char16_t>(((lead & 0x1F) << 6) |
                                       (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            i += 2;
        } else {
            ++i;
        }
        const int byte = Cp1251::FromUnicode(ch);
        out += static_cast<char>(byte < 0 ? '?' : byte);
    }
    return out;
}

// The bytes of a DAXO file of about `size` bytes: lines of 20 to 100 bytes of Russian
// and Latin words, numbers and punctuation, each followed by CR LF or by LF alone.
inline std::string DaxoBytes(std::size_t size, bool crlf)
{
    static constexpr std::string_view Russian[] = {
        "флекс",    "давление", "данные", "новые",    "температура", "образец", "партия",
        "Москва",   "ПРОВЕРКА", "замер",  "изделие",  "Ёлка",        "щётка",   "объём",
        "толщина",  "ширина",   "длина",  "материал", "поставщик",   "склад",   "итого",
        "Изменено", "ответ",    "журнал", "время",    "смена",       "оператор"};
    static constexpr std::string_view Latin[] = {"flex", "DAXO", "sample", "batch", "mm",
                                                 "kPa",  "ok",   "Line",   "test",  "ID"};
    static constexpr std::string_view Punctuation[] = {" ", " ", " ", ", ", "; ", ": ", " - "};
    std::vector<std::string> russian;
    for (std::string_view word : Russian)
        russian.push_back(ToCp1251(word));

    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state](std::uint32_t bound) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>((state >> 33) % bound);
    };
    std::string out;
    out.reserve(size + 128);
    std::string line;
    while (out.size() < size) {
        const std::size_t target = 20 + next(81);
        line.clear();
        while (line.size() < target) {
            const std::uint32_t kind = next(10);
            if (kind < 6)
                line += russian[next(static_cast<std::uint32_t>(russian.size()))];
            else if (kind < 8)
                line += Latin[next(std::size(Latin))];
            else {
                line += std::to_string(next(100000));
                if (next(2)) {
                    line += ',';
                    line += std::to_string(next(10));
                }
            }
            line += Punctuation[next(std::size(Punctuation))];
        }
        line.resize(target);
        out += line;
        out += crlf ? "\r\n" : "\n";
    }
    return out;
}

// A DAXO text in one line of words, `size` bytes.
inline std::string OneLine(std::size_t size)
{
    std::string text = DaxoBytes(size, false);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

inline void WriteWholeFile(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// The baseline for reading: open, fstat, one read, close.
inline std::string PlainRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    struct stat status = {};
    ::fstat(fd, &status);
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

inline long long MonotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Edits spread over the whole text, each an undo step of its own, from a fixed seed.
constexpr int ScatteredEdits = 50'000;
template <class Edit> void Scatter(std::size_t size, Edit&& edit)
{
    std::mt19937 random(17);
    for (int i = 0; i < ScatteredEdits; ++i)
        edit(std::uniform_int_distribution<std::size_t>(0, size)(random),
             i % 7 == 0 ? "\r\n" : "x");
}

struct Summary
{
    double median = 0, min = 0, max = 0;
};

inline Summary Summarize(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

struct Figure
{
    Summary ratio;     // candidate / baseline, pair by pair
    Summary candidate; // milliseconds (or kB for memory)
    Summary baseline;
};

// Runs baseline and candidate in turn, `reps` times each after one warm-up of both,
// alternating which goes first; `reset` runs untimed before every single run. Each
// function returns its own measure (a duration in ms, or a size).
inline Figure Interleave(
    int reps, const std::function<double()>& baseline, const std::function<double()>& candidate,
    const std::function<void()>& reset = [] {})
{
    reset();
    baseline();
    reset();
    candidate();
    std::vector<double> ratios, candidates, baselines;
    for (int i = 0; i < reps; ++i) {
        double b = 0, c = 0;
        if (i % 2 == 0) {
            reset();
            b = baseline();
            reset();
            c = candidate();
        } else {
            reset();
            c = candidate();
            reset();
            b = baseline();
        }
        baselines.push_back(b);
        candidates.push_back(c);
        ratios.push_back(c / b);
    }
    return {Summarize(ratios), Summarize(candidates), Summarize(baselines)};
}

// Times one call in milliseconds.
template <class F> double TimeMs(F&& f)
{
    const double start = NowMs();
    f();
    return NowMs() - start;
}

inline void PrintHeader(const char* title)
{
    std::printf("\n## %s\n\n", title);
    std::printf("| figure | breaks | size | ratio median | min | max | budget | "
                "candidate median | baseline median |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
}

// A measure with as many decimals as a few significant digits need.
inline std::string Measure(double value, const char* unit)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", value < 10 ? 2 : value < 100 ? 1 : 0, value, unit);
    return text;
}

// One row of the table; returns whether the median is within the budget.
inline bool PrintRow(const char* figure, bool crlf, int sizeMiB, const Figure& f, double budget,
                     const char* unit = "ms")
{
    const bool ok = f.ratio.median <= budget;
    std::printf("| %s | %s | %d MiB | %.3f | %.3f | %.3f | <= %.2f %s | %s | %s |\n", figure,
                crlf ? "CR LF" : "LF", sizeMiB, f.ratio.median, f.ratio.min, f.ratio.max, budget,
                ok ? "ok" : "MISSED", Measure(f.candidate.median, unit).c_str(),
                Measure(f.baseline.median, unit).c_str());
    std::fflush(stdout);
    return ok;
}

} // namespace bench
