#include "exceptions.h"

#include <cstring>
#include <string>

namespace {

SystemString CannotFile(const char* what, const SystemString& fileName, const SystemString& reason)
{
    SystemString message = "Cannot ";
    message += what;
    message += " file \"";
    message += fileName;
    message += "\". ";
    message += reason;
    return message;
}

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

EFOpenError::EFOpenError(const SystemString& fileName, const SystemString& reason, int errorCode)
    : Exception(CannotFile("open", fileName, reason), errorCode)
{}

EFOpenError::EFOpenError(const SystemString& fileName, int errorCode)
    : EFOpenError(fileName, SysErrorMessage(errorCode), errorCode)
{}

EFCreateError::EFCreateError(const SystemString& fileName, const SystemString& reason,
                             int errorCode)
    : Exception(CannotFile("create", fileName, reason), errorCode)
{}

EFCreateError::EFCreateError(const SystemString& fileName, int errorCode)
    : EFCreateError(fileName, SysErrorMessage(errorCode), errorCode)
{}

EWriteError::EWriteError(int errorCode) : Exception("Stream write error", errorCode) {}

EOutOfResources EOutOfResources::MemoCapacity()
{
    return EOutOfResources("Text exceeds memo capacity");
}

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
