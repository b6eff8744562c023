#include "exceptions.h"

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

} // namespace

EFOpenError::EFOpenError(const SystemString& fileName, const SystemString& reason)
    : Exception(CannotFile("open", fileName, reason))
{}

EFCreateError::EFCreateError(const SystemString& fileName, const SystemString& reason)
    : Exception(CannotFile("create", fileName, reason))
{}

EWriteError::EWriteError() : Exception("Stream write error") {}

EOutOfResources EOutOfResources::MemoCapacity()
{
    return EOutOfResources("Text exceeds memo capacity");
}
