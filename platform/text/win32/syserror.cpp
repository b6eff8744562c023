// The system's text for an error code (GetLastError's): FormatMessageW's, in the
// system's language.
#include "exceptions.h"
#include "widepath.h"

#include <windows.h>

SystemString SysErrorMessage(int errorNumber)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast. Inserts
    // such as %1 stay as they are, since no arguments are given.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(errorNumber), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    SystemString message;
    if (length != 0 && text != nullptr)
        message = fileio::Narrow(std::wstring_view(text, length));
    ::LocalFree(text);
    // "Access is denied.\r\n" becomes "Access is denied", ready to stand inside a longer message.
    const auto last = message.find_last_not_of(" \r\n.");
    message.erase(last == SystemString::npos ? 0 : last + 1);
    if (message.empty())
        message = "Unknown error " + std::to_string(static_cast<DWORD>(errorNumber));
    return message;
}
