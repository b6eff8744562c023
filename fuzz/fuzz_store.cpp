// The editor's store against a plain string: the input is a script of edits, undos
// and redos; after each step every query of the store agrees with the string.
#include "textstore.h"
#include "wordrules.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Aborting turns a broken property into a crash, which the fuzzer records with its input; `what`
// says which query disagreed.
void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// Reads the script a byte at a time; past its end, zeros.
class Script
{
public:
    explicit Script(std::string_view bytes) : bytes_(bytes) {}
    bool Done() const { return at_ >= bytes_.size(); }
    unsigned Byte() { return Done() ? 0 : static_cast<unsigned char>(bytes_[at_++]); }
    // A bound of 0 reads no bytes and gives 0. Otherwise two bytes are taken, so the result stays
    // below 65536 whatever the bound.
    std::size_t Below(std::size_t bound) { return bound == 0 ? 0 : (Byte() << 8 | Byte()) % bound; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// One edit, kept both as store pieces and as plain bytes, so that an undo or redo can be played on
// the store and the string alike.
struct Step
{
    std::size_t pos;
    TextStore::Pieces removed, inserted;
    std::string removedText, insertedText;
};

void CheckQueries(const TextStore& store, const std::string& plain, std::size_t at)
{
    Check(store.Size() == plain.size(), "size");
    Check(store.Text() == plain, "text");
    at = std::min(at, plain.size());
    const std::size_t lf = plain.find('\n', at);
    Check(store.Find(at, '\n') == (lf == std::string::npos ? TextStore::npos : lf), "find");
    // Looks strictly before `at`. At 0 the subtraction would wrap and rfind would search the whole
    // string, hence the separate case.
    const std::size_t back = at == 0 ? std::string::npos : plain.rfind('\n', at - 1);
    Check(store.FindBack(at, '\n') == (back == std::string::npos ? TextStore::npos : back),
          "find back");
    const auto lfs = static_cast<std::size_t>(std::count(plain.begin(), plain.begin() + at, '\n'));
    Check(store.CountLf(at) == lfs, "count of LF");
    if (at < plain.size()) {
        Check(store.At(at) == plain[at], "byte");
        // A CR LF counts as one character, placed at its CR. In "a\r\nb" byte 3 has one LF before
        // it and is character 2; the LF at byte 2 would also compute as 2, so it is left out.
        if (plain[at] != '\n')
            Check(store.PositionOfChar(at - lfs) == at, "position of a character");
    }
    const std::size_t count = std::min<std::size_t>(plain.size() - at, 64);
    Check(store.Text(at, count) == plain.substr(at, count), "text of a range");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Script script(std::string_view(reinterpret_cast<const char*>(data), size));
    static constexpr std::string_view Alphabet[] = {"a", " ", "\r\n", "\xE6", ".", "\t"};
    std::string plain;
    for (std::size_t n = script.Below(512); n > 0; --n)
        plain += Alphabet[script.Byte() % std::size(Alphabet)];
    TextStore store;
    store.Assign(plain);
    std::vector<Step> steps;
    // Steps before `done` are in the text; those from it on are undone and wait for a redo.
    std::size_t done = 0;
    while (!script.Done()) {
        const unsigned op = script.Byte() % 8;
        if (op == 0 && done > 0) {
            const Step& step = steps[--done];
            // The text now holds what the step inserted, so that is the length taken out.
            store.Replace(step.pos, TextStore::SizeOf(step.inserted), step.removed);
            plain.replace(step.pos, step.insertedText.size(), step.removedText);
        } else if (op == 1 && done < steps.size()) {
            const Step& step = steps[done++];
            store.Replace(step.pos, TextStore::SizeOf(step.removed), step.inserted);
            plain.replace(step.pos, step.removedText.size(), step.insertedText);
        } else {
            // As the editor edits: never between a CR and its LF.
            const std::size_t pos = FixPosition(store, script.Below(plain.size() + 1));
            const std::size_t end = FixPosition(
                store, pos + script.Below(std::min<std::size_t>(plain.size() - pos, 16) + 1));
            std::string bytes;
            for (std::size_t n = script.Byte() % 5; n > 0; --n)
                bytes += Alphabet[script.Byte() % std::size(Alphabet)];
            // The removed pieces and bytes must be taken before Replace, while the range is still
            // in the store.
            Step step{pos, store.Slice(pos, end - pos), store.Add(bytes),
                      plain.substr(pos, end - pos), bytes};
            store.Replace(pos, end - pos, step.inserted);
            plain.replace(pos, end - pos, bytes);
            // A new edit drops the undone steps: with 5 steps and `done` at 3, the last two go and
            // the new one becomes the fourth.
            steps.resize(done);
            steps.push_back(std::move(step));
            ++done;
        }
        CheckQueries(store, plain, script.Below(plain.size() + 1));
    }
    return 0;
}
