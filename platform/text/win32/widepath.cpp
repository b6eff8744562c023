// File names between the program's UTF-8 and the system's UTF-16.
#include "widepath.h"

#include "codepage.h"

#include <windows.h>

namespace fileio {

std::optional<std::wstring> Widen(std::string_view utf8)
{
    const std::optional<std::u16string> wide = Utf8ToUtf16Strict(utf8);
    if (!wide)
        return std::nullopt;
    return WideString(*wide);
}

SystemString Narrow(std::wstring_view utf16)
{
    return Utf16ToUtf8(Units(utf16));
}

std::optional<std::wstring> SystemPath(const SystemString& fileName)
{
    std::optional<std::wstring> wide = Widen(fileName);
    if (!wide || wide->empty())
        return wide;
    // Already in the form that the system takes as it stands.
    if (wide->starts_with(L"\\\\?\\"))
        return wide;
    const DWORD needed = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::nullopt;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide->c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return std::nullopt;
    full.resize(length);
    if (full.size() < MAX_PATH - 12) // room for a temporary name beside it
        return full;
    if (full.starts_with(L"\\\\")) // \\server\share\... -> \\?\UNC\server\share\...
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

} // namespace fileio
