// The system's text for an error number: strerror's.
#include "exceptions.h"

#include <cstring>
#include <string>

namespace {

// strerror_r comes in two shapes: GNU returns the text (perhaps not in the buffer),
// XSI fills the buffer and returns 0 or an error number.
[[maybe_unused]] const char* StrErrorResult(const char* text, const char*)
{
    return text;
}

[[maybe_unused]] const char* StrErrorResult(int result, const char* buffer)
{
    return result == 0 ? buffer : nullptr;
}

} // namespace

SystemString SysErrorMessage(int errorNumber)
{
    char buffer[256] = {};
    const char* text = StrErrorResult(strerror_r(errorNumber, buffer, sizeof buffer), buffer);
    SystemString message =
        text != nullptr && *text != '\0' ? text : "Unknown error " + std::to_string(errorNumber);
    const auto last = message.find_last_not_of(" \r\n.");
    message.erase(last == SystemString::npos ? 0 : last + 1);
    return message;
}
