// Properties of the reading rules, the code page and the writer, over any input.
#include "codepage.h"
#include "fileio.h"
#include "textfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

bool HasNoLoneBreak(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return true;
}

std::string TempPath()
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/fuzz-text-" + std::to_string(getpid()) + ".daxo";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Reading: no zero byte, no lone CR or LF, and reading again changes nothing.
    const AnsiString text = ApplyReadingRules(bytes);
    Check(text.find('\0') == std::string::npos, "no zero byte");
    Check(HasNoLoneBreak(text), "no lone CR or LF");
    Check(FollowsReadingRules(text), "the predicate agrees with the rules");
    Check(ApplyReadingRules(text) == text,
          "reading is the identity on text that follows the rules");
    Check(FollowsReadingRules(bytes) == (ApplyReadingRules(bytes) == bytes),
          "bytes that follow the rules come through unchanged, and only those");

    // The code page: every byte maps to a character and back to itself.
    for (unsigned char byte : bytes)
        Check(Cp1251::FromUnicode(Cp1251::ToUnicode(byte)) == byte, "byte round trip");

    // The editor's document and back gives the text.
    std::u16string document(text.size(), u'\0');
    document.resize(DecodeEditorText(text, document.data()));
    Check(EncodeEditorText(document) == text, "document round trip");

    // Any characters at all encode to text without a zero byte.
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(data), size / 2);
    Check(EncodeEditorText(wide).find('\0') == std::string::npos, "encoded text has no zero");

    // What is written from a text is the text (on some inputs: it costs a flush).
    if (size > 0 && data[0] % 32 == 0) {
        static const std::string path = TempPath();
        WriteFileContent(path, text);
        Check(ReadFileContent(path, text.size() + 1) == text, "written bytes read back");
        unlink(path.c_str());
    }
    return 0;
}
