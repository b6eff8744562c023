// Properties of the reading rules, the code page and the writer, over any input.
#include "codepage.h"
#include "readwhole.h"
#include "textfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

    // The code page: every byte maps to a character and back to itself, and a text too.
    for (unsigned char byte : bytes)
        Check(Cp1251::FromUnicode(Cp1251::ToUnicode(byte)) == byte, "byte round trip");
    Check(Utf16ToAnsi(AnsiToUtf16(bytes)) == bytes, "text round trip");

    // Any characters at all: what may enter the editor holds no zero and converts to the
    // code page and back unchanged.
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(data), size / 2);
    const std::u16string kept = KeepToCodePage(wide);
    Check(kept.find(u'\0') == std::u16string::npos, "kept text has no zero");
    Check(AnsiToUtf16(Utf16ToAnsi(kept)) == kept, "kept text survives the code page");

    // UTF-8: the strict reading takes exactly what the lossy one takes without a U+FFFD
    // of its own making, and valid input comes back byte for byte.
    const std::optional<std::u16string> strict = Utf8ToUtf16Strict(bytes);
    const std::u16string lossy = Utf8ToUtf16(bytes);
    if (strict) {
        Check(*strict == lossy, "strict and lossy agree on UTF-8");
        Check(Utf16ToUtf8(*strict) == bytes, "UTF-8 round trip");
    } else {
        Check(lossy.find(u'\xFFFD') != std::u16string::npos, "a malformed byte shows as U+FFFD");
    }
    Check(Utf8ToUtf16Strict(Utf16ToUtf8(wide)).has_value(), "any UTF-16 gives valid UTF-8");

    // What is written from a text is the text (on some inputs: it costs a flush).
    if (size > 0 && data[0] % 32 == 0) {
        static const std::string path = TempPath();
        WriteFileContent(path, text);
        Check(ReadFileContent(path, text.size() + 1) == text, "written bytes read back");
        unlink(path.c_str());
    }
    return 0;
}
