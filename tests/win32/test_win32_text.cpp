// The text layer's portable part as the Windows build compiles it, and the system's
// texts for errors as FormatMessageW gives them.
#include "codepage.h"
#include "exceptions.h"
#include "textfile.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>
#include <windows.h>

TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t ch = Cp1251::ToUnicode(static_cast<unsigned char>(byte));
        EXPECT_EQ(Cp1251::FromUnicode(ch), byte) << "byte " << byte;
    }
    EXPECT_EQ(Cp1251::ToUnicode(0x98), u'\u0098');
    EXPECT_EQ(Cp1251::ToUnicode(0xC0), u'\u0410'); // А
}

TEST(ReadingRules, BreaksBecomeCrLfAndTheTextEndsAtZero)
{
    using namespace std::string_literals;
    EXPECT_EQ(ApplyReadingRules("a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
    EXPECT_EQ(ApplyReadingRules("ab\0cd"s), "ab");
}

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
