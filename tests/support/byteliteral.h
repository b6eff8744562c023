#pragma once

#include <cctype>
#include <string>
#include <string_view>

// Bytes written as a C++ string literal, escapes \r, \n, \t, \xNN for the rest outside
// printable ASCII; and read back (from one literal or several in a row).
inline std::string ByteLiteral(std::string_view bytes)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string out = "\"";
    bool hex = false; // a hex escape would take a following hex digit
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (hex && std::isxdigit(byte))
            out += "\" \"";
        hex = false;
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '"' || c == '\\')
            out += {'\\', c};
        else if (byte < 0x20 || byte >= 0x7F) {
            out += {'\\', 'x', hexDigits[byte >> 4], hexDigits[byte & 15]};
            hex = true;
        } else
            out += c;
    }
    return out + "\"";
}

inline std::string ParseByteLiteral(std::string_view literal)
{
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        const char c = literal[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
        } else if (c != '\\' || i + 1 == literal.size()) {
            out += c;
        } else if (const char e = literal[++i]; e == 'x' && i + 2 < literal.size()) {
            out += static_cast<char>(std::stoi(std::string(literal.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
    }
    return out;
}
