#pragma once

#include "ansistring.h"

#include <optional>
#include <string>
#include <string_view>

namespace fileio {

// The system's UTF-16 as the program's code page module takes it, and back: the same
// 16-bit units.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline std::u16string_view Units(std::wstring_view text)
{
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}
inline std::wstring WideString(std::u16string_view text)
{
    return {text.begin(), text.end()};
}

// UTF-8 to UTF-16, or nothing when the bytes are not valid UTF-8: such a name is refused,
// never turned into another.
std::optional<std::wstring> Widen(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD (only ever in a message).
SystemString Narrow(std::wstring_view utf16);

// The name as the file functions take it: UTF-16, made absolute, in the \\?\ form once it
// is too long for the old limit (MAX_PATH), so that no part of it is cut or reinterpreted.
// Nothing when the name is not valid UTF-8 or cannot be made absolute.
std::optional<std::wstring> SystemPath(const SystemString& fileName);

} // namespace fileio
