#pragma once

#include <string>
#include <string_view>

// The reading rules of a DAXO file written out one byte at a time, independently of
// the program's fast scan: the text ends at the first zero byte, CR LF stays, a lone CR
// or LF becomes CR LF.
inline std::string ReadingRulesByteByByte(std::string_view bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            text += "\r\n";
            ++i;
        } else if (bytes[i] == '\r' || bytes[i] == '\n') {
            text += "\r\n";
        } else {
            text += bytes[i];
        }
    }
    return text;
}
