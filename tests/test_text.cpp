// The text layer's portable part: the code page and the conversions between the program's
// texts, the reading rules, the errors and the system's texts for them. Built for Linux
// and for Windows and run on both (under wine), each against its own system's converters.
#include "codepage.h"
#include "exceptions.h"
#include "readingrules.h"
#include "textfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

using namespace std::string_literals;

namespace {

#ifdef _WIN32
// The system's own converters, independent of ours: nothing where they refuse the input.
std::optional<std::u16string> SystemToUtf16(unsigned codePage, DWORD flags, std::string_view text)
{
    if (text.empty())
        return std::u16string();
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
    return std::u16string(wide.begin(), wide.end());
}

std::optional<std::u16string> SystemCp1251(std::string_view text)
{
    return SystemToUtf16(1251, MB_ERR_INVALID_CHARS, text);
}

std::optional<std::u16string> SystemUtf8(std::string_view text)
{
    return SystemToUtf16(CP_UTF8, MB_ERR_INVALID_CHARS, text);
}

std::optional<std::string> SystemFromUtf16(std::u16string_view text)
{
    if (text.empty())
        return std::string();
    const std::wstring wide(text.begin(), text.end());
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}
#else
std::optional<std::string> Iconv(const char* to, const char* from, std::string_view text)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string in(text);
    std::string out(text.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::optional<std::u16string> ToU16(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return std::nullopt;
    std::u16string out;
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
        out += static_cast<char16_t>(static_cast<unsigned char>((*bytes)[i]) |
                                     static_cast<unsigned char>((*bytes)[i + 1]) << 8);
    return out;
}

std::optional<std::u16string> SystemCp1251(std::string_view text)
{
    return ToU16(Iconv("UTF-16LE", "CP1251", text));
}

std::optional<std::u16string> SystemUtf8(std::string_view text)
{
    return ToU16(Iconv("UTF-16LE", "UTF-8", text));
}

std::optional<std::string> SystemFromUtf16(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return Iconv("UTF-8", "UTF-16LE", bytes);
}
#endif

} // namespace

TEST(CodePage, EveryByteHasItsOwnCharacterAndBack)
{
    std::set<char16_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t ch = Cp1251::ToUnicode(static_cast<unsigned char>(byte));
        EXPECT_TRUE(seen.insert(ch).second) << "byte " << byte;
        EXPECT_EQ(Cp1251::FromUnicode(ch), byte) << "byte " << byte;
    }
}

TEST(CodePage, TableIsTheSystemsWindows1251)
{
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == 0x98) // the system leaves it undefined; we keep U+0098
            continue;
        const std::string text(1, static_cast<char>(byte));
        EXPECT_EQ(SystemCp1251(text), std::u16string(1, Cp1251::ToUnicode(byte))) << byte;
    }
}

TEST(CodePage, KnownCharacters)
{
    const struct
    {
        int byte;
        char16_t unicode;
    } cases[] = {
        {0x00, 0x0000}, {0x7F, 0x007F}, {0x80, 0x0402}, {0x88, 0x20AC},
        {0x98, 0x0098}, {0xA0, 0x00A0}, {0xA5, 0x0490}, {0xA8, 0x0401},
        {0xAB, 0x00AB}, {0xB9, 0x2116}, {0xBB, 0x00BB}, {0xBF, 0x0457},
        {0xC0, 0x0410}, {0xDF, 0x042F}, {0xE0, 0x0430}, {0xFF, 0x044F},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1251::ToUnicode(static_cast<unsigned char>(c.byte)), c.unicode) << c.byte;
        EXPECT_EQ(Cp1251::FromUnicode(c.unicode), c.byte) << c.byte;
    }
    for (const char16_t ch : {u'\x0080', u'\x00C0', u'\x00E9', u'\x0400', u'\x045D', u'\x2029',
                              u'\xD83D', u'\xFFFD', u'\xFFFF'})
        EXPECT_EQ(Cp1251::FromUnicode(ch), -1) << int(ch);
}

TEST(CodePage, TextsBothWays)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::u16string wide = AnsiToUtf16(all);
    ASSERT_EQ(wide.size(), 256u);
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(wide[static_cast<std::size_t>(byte)], Cp1251::ToUnicode(byte));
    EXPECT_EQ(Utf16ToAnsi(wide), all);
    // What the code page lacks becomes "?", each half of a pair too.
    EXPECT_EQ(Utf16ToAnsi(u"a\u4E2D\U0001F600b\u00E9"), "a???b?");
    EXPECT_EQ(Utf16ToAnsi(u"?"), "?");
}

TEST(CodePage, WhatMayEnterTheEditor)
{
    const struct
    {
        std::u16string typed;
        std::u16string kept;
    } cases[] = {
        {u"", u""},
        {u"Привет, №1 «Ё»", u"Привет, №1 «Ё»"},
        {u"a\r\nb\nc\rd", u"a\r\nb\nc\rd"},
        {u"caf\u00E9", u"caf?"},
        {u"a\u4E2Db", u"a?b"},
        {u"\U0001F600", u"?"}, // a pair is one character
        {u"\xD83D"
         u"a",
         u"?a"},                          // half a pair alone
        {u"\xDE00", u"?"},                // the other half alone
        {u"x\u2029y\u2028z", u"x?y?z"},   // no break of the code page's
        {std::u16string(1, u'\0'), u"?"}, // editor text holds no zero byte
        {u"?\u0098", u"?\u0098"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepToCodePage(c.typed), c.kept) << Utf16ToUtf8(c.typed);
}

TEST(Utf8, StrictAndLossy)
{
    const struct
    {
        std::string utf8;
        std::optional<std::u16string> strict;
        std::u16string lossy;
    } cases[] = {
        {"", u"", u""},
        {"Z:\\заказ€\xF0\x9F\x98\x80.daxo", u"Z:\\заказ€\U0001F600.daxo",
         u"Z:\\заказ€\U0001F600.daxo"},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF", u"\uFFFF\U0010FFFF"},
        {"a\xFF", std::nullopt, u"a\uFFFD"},
        {"\x80z", std::nullopt, u"\uFFFDz"},                             // a lone continuation
        {"\xC0\x80", std::nullopt, u"\uFFFD\uFFFD"},                     // overlong zero
        {"\xE0\x9F\xBF", std::nullopt, u"\uFFFD\uFFFD\uFFFD"},           // overlong
        {"\xED\xA0\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xF4\x90\x80\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\xD0", std::nullopt, u"\uFFFD"},                               // cut short
        {"\xD0\xB6\xD0", std::nullopt, u"ж\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16Strict(c.utf8), c.strict) << c.utf8;
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.lossy) << c.utf8;
        if (c.strict) {
            EXPECT_EQ(Utf16ToUtf8(*c.strict), c.utf8);
        }
    }
    // A half of a surrogate pair alone becomes U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(u"a\xD83D"), "a\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(u"\xDE00\xD83D"
                          u"b"),
              "\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
}

TEST(Utf8, AsTheSystemsConverterTakesIt)
{
    // Names are refused where the system's strict converter refuses them, and read as it
    // reads them elsewhere; UTF-16 becomes the system's UTF-8. Pieces of every kind of
    // sequence, good and bad, strung together at random.
    const std::string pieces[] = {
        "a",
        "\x7F",
        "\x80",
        "\xBF",
        "\xC0",
        "\xC1",
        "\xC2",
        "\xDF",
        "\xE0",
        "\xED",
        "\xEF",
        "\xF0",
        "\xF4",
        "\xF5",
        "\xFF",
        "ж",
        "€",
        "\xF0\x9F\x98\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xE0\xA0\x80",
        "\xF0\x90\x80\x80",
    };
    const char16_t units[] = {u'a',      u'ж',      u'\x7FF',  u'\x800',  u'\xD7FF', u'\xD800',
                              u'\xDBFF', u'\xDC00', u'\xDFFF', u'\xE000', u'\xFFFD', u'\xFFFF'};
    std::mt19937 random(8);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = static_cast<int>(random() % 6); n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        const std::optional<std::u16string> ours = Utf8ToUtf16Strict(text);
        ASSERT_EQ(ours, SystemUtf8(text)) << "round " << round;
        refused += !ours;

        std::u16string wide;
        for (int n = static_cast<int>(random() % 6); n > 0; --n)
            wide += units[random() % std::size(units)];
        const std::string narrow = Utf16ToUtf8(wide);
        if (const std::optional<std::string> system = SystemFromUtf16(wide)) {
            ASSERT_EQ(narrow, *system) << "round " << round;
        } else { // the system refuses a half of a pair alone; it becomes U+FFFD
            ASSERT_NE(narrow.find("\xEF\xBF\xBD"), std::string::npos) << "round " << round;
        }
    }
    EXPECT_GT(refused, 500); // the bad pieces do come up
    EXPECT_LT(refused, 2500);
}

TEST(ReadingRules, BreaksBecomeCrLfAndTheTextEndsAtZero)
{
    const struct
    {
        std::string input, expected;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"}, // LF CR is two breaks
        {"a\r\n", "a\r\n"},
        {"a\r", "a\r\n"},
        {"\nb", "\r\nb"},
        {"\r\r\n", "\r\n\r\n"},
        {"\r\n\n", "\r\n\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"\0abc"s, ""},
        {"ab\0c\nd"s, "ab"},
        {"ab\r\0\n"s, "ab\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplyReadingRules(c.input), c.expected) << c.input;
        EXPECT_TRUE(FollowsReadingRules(c.expected)) << c.expected;
        EXPECT_EQ(FollowsReadingRules(c.input), c.input == c.expected) << c.input;
        ReadingRulesScan scan;
        scan.Add(c.input);
        EXPECT_EQ(scan.TextSize(), c.expected.size()) << c.input;
    }
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    std::string expected = all;
    expected.replace(expected.find("\n\x0B\x0C\r"), 4, "\r\n\x0B\x0C\r\n");
    EXPECT_EQ(ApplyReadingRules(all), expected);
}

TEST(ReadingRules, AcrossBlockEdges)
{
    // The scan looks at 64 bytes at once and copies in longer runs: breaks and pairs
    // that straddle the edges of its blocks, at every offset and over several blocks,
    // must come out as one byte at a time would.
    std::mt19937 random(1251);
    const char alphabet[] = {'a', '\r', '\n', '\xC0'};
    for (int round = 0; round < 3000; ++round) {
        std::string input(random() % 300, 'x');
        for (char& ch : input)
            if (random() % 4 == 0)
                ch = alphabet[random() % 4];
        const std::string expected = ReadingRulesByteByByte(input);
        ASSERT_EQ(ApplyReadingRules(input), expected) << "round " << round;
        ASSERT_EQ(FollowsReadingRules(input), input == expected) << "round " << round;
    }
}

TEST(ReadingRules, ScanInPieces)
{
    // A file comes in pieces of any length: the scan of the pieces, one after another,
    // must tell what the rules tell of the whole, breaks and zero bytes straddling the
    // pieces and the 64-byte blocks alike.
    std::mt19937 random(866);
    const char alphabet[] = {'a', '\r', '\n', '\xC0', '\0'};
    for (int round = 0; round < 3000; ++round) {
        std::string input(random() % 400, 'x');
        for (char& ch : input)
            if (random() % 4 == 0)
                ch = alphabet[random() % (round % 3 == 0 ? 5 : 4)];
        const std::string expected = ReadingRulesByteByByte(input);
        ReadingRulesScan scan;
        for (std::size_t at = 0; at < input.size();) {
            const std::size_t length = std::min<std::size_t>(random() % 150, input.size() - at);
            scan.Add(std::string_view(input).substr(at, length));
            at += length;
        }
        ASSERT_EQ(scan.TextSize(), expected.size()) << "round " << round;
        ASSERT_EQ(scan.Follows(), input == expected) << "round " << round;
    }
}

TEST(Errors, Messages)
{
    EXPECT_STREQ(EFOpenError("/a b/c.txt", "Reason").what(),
                 "Cannot open file \"/a b/c.txt\". Reason");
    EXPECT_STREQ(EFCreateError("x", "Permission denied").what(),
                 "Cannot create file \"x\". Permission denied");
    EXPECT_STREQ(EWriteError().what(), "Stream write error");
    EXPECT_STREQ(EOutOfResources::MemoCapacity().what(), "Text exceeds memo capacity");
}

#ifdef _WIN32
TEST(SystemTexts, HaveNoTrailingPeriodSpaceOrBreak)
{
    for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                             ERROR_DISK_FULL, ERROR_PATH_NOT_FOUND}) {
        const SystemString text = SysErrorMessage(static_cast<int>(code));
        ASSERT_FALSE(text.empty()) << code;
        const char last = text.back();
        EXPECT_TRUE(last != '.' && last != ' ' && last != '\r' && last != '\n') << text;
    }
}

TEST(SystemTexts, AnUnknownCodeIsNamed)
{
    EXPECT_EQ(SysErrorMessage(0x2badbeef), "Unknown error 732806895");
}

// Run once in English and once in Russian (LC_ALL, which wine takes as the system's
// language); OVRESTAL_SYSTEM_LANGUAGE says which, so a run that fell back to English
// cannot pass as the Russian one. The texts are wine's own.
TEST(SystemTexts, AreInTheSystemsLanguage)
{
    const char* expected = std::getenv("OVRESTAL_SYSTEM_LANGUAGE");
    const LANGID language = PRIMARYLANGID(::GetUserDefaultUILanguage());
    if (expected != nullptr && std::string_view(expected) == "ru") {
        ASSERT_EQ(language, LANG_RUSSIAN);
        EXPECT_EQ(SysErrorMessage(ERROR_ACCESS_DENIED), "Доступ запрещён");
        EXPECT_EQ(SysErrorMessage(ERROR_SHARING_VIOLATION), "Конфликт совместного доступа");
    } else {
        ASSERT_EQ(language, LANG_ENGLISH);
        EXPECT_EQ(SysErrorMessage(ERROR_ACCESS_DENIED), "Access denied");
        EXPECT_EQ(SysErrorMessage(ERROR_SHARING_VIOLATION), "Sharing violation");
    }
}
#else
TEST(SystemTexts, AreTheCLibrarysWithoutAPeriod)
{
    EXPECT_EQ(SysErrorMessage(EACCES), "Permission denied");
    EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
    EXPECT_EQ(SysErrorMessage(123456), "Unknown error 123456");
    for (int e = 0; e < 140; ++e) {
        const std::string text = SysErrorMessage(e);
        ASSERT_FALSE(text.empty()) << e;
        EXPECT_EQ(std::string(" \r\n.").find(text.back()), std::string::npos) << text;
    }
}
#endif
