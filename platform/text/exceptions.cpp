/*
 * Builds the message texts of the platform's errors and passes them with the error number to
 * Exception. Constructors that get only a number ask SysErrorMessage for the reason and delegate
 * to the ones that take it as text, so each wording exists once. The text helpers are free
 * functions, as they run before the base class is constructed.
 */
#include "exceptions.h"

#include <string>

namespace {

SystemString CannotFile(const char* what, const SystemString& fileName, const SystemString& reason)
{
    // For "open", a.txt and "Denied" this gives: Cannot open file "a.txt". Denied. The reason
    // comes last and gets no period of its own.
    SystemString message = "Cannot ";
    message += what;
    message += " file \"";
    message += fileName;
    message += "\". ";
    message += reason;
    return message;
}

} // namespace

EFOpenError::EFOpenError(const SystemString& fileName, const SystemString& reason, int errorCode)
    : Exception(CannotFile("open", fileName, reason), errorCode)
{}

// The number is used twice: to look up the reason and to be kept in ErrorCode.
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

namespace {

SystemString Bytes(std::size_t count)
{
    // Only exactly 1 is singular; 0 gives "0 bytes".
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

} // namespace

// The noun follows size and the verb follows notShown: 1 and 10 give "1 of its 10 bytes is not
// shown". No system call failed, so ErrorCode stays 0.
ETextCut::ETextCut(const SystemString& fileName, std::size_t notShown, std::size_t size)
    : Exception("The text of \"" + fileName + "\" ends at its first zero byte: " +
                std::to_string(notShown) + " of its " + Bytes(size) +
                (notShown == 1 ? " is not shown, and a save under this name leaves it out"
                               : " are not shown, and a save under this name leaves them out"))
{}

EFolderFlushError::EFolderFlushError(const SystemString& fileName, const SystemString& reason,
                                     int errorCode)
    : Exception("The new text is in \"" + fileName +
                    "\", but it may not survive a power cut: its folder could not be flushed "
                    "to disk. " +
                    reason,
                errorCode)
{}

EFolderFlushError::EFolderFlushError(const SystemString& fileName, int errorCode)
    : EFolderFlushError(fileName, SysErrorMessage(errorCode), errorCode)
{}

EOutOfResources EOutOfResources::MemoCapacity()
{
    return EOutOfResources("Text exceeds memo capacity");
}
