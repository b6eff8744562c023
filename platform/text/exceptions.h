#pragma once

#include "ansistring.h"

#include <cstddef>
#include <exception>
#include <utility>

// The platform's errors: each carries the message the error box shows and, where the
// system gave one, its error number (errno), 0 otherwise.
class Exception : public std::exception
{
public:
    explicit Exception(SystemString message, int errorCode = 0)
        : Message(std::move(message)), ErrorCode(errorCode)
    {}
    const char* what() const noexcept override { return Message.c_str(); }

    SystemString Message;
    int ErrorCode;
};

// "Cannot open file "<name>". <reason>"
class EFOpenError : public Exception
{
public:
    EFOpenError(const SystemString& fileName, const SystemString& reason, int errorCode = 0);
    // The reason is the system's text for the error number.
    EFOpenError(const SystemString& fileName, int errorCode);
};

// "Cannot create file "<name>". <reason>"
class EFCreateError : public Exception
{
public:
    EFCreateError(const SystemString& fileName, const SystemString& reason, int errorCode = 0);
    EFCreateError(const SystemString& fileName, int errorCode);
};

// "Stream write error"
class EWriteError : public Exception
{
public:
    explicit EWriteError(int errorCode = 0);
};

// A file's text cut at its first zero byte, said once the text before it is shown: "The
// text of "<name>" ends at its first zero byte: <n> of its <size> bytes are not shown, and
// a save under this name leaves them out"
class ETextCut : public Exception
{
public:
    ETextCut(const SystemString& fileName, std::size_t notShown, std::size_t size);
};

// "The new text is in "<name>", but it may not survive a power cut: its folder could not
// be flushed to disk. <reason>": told after the rename, which cannot be taken back.
class EFolderFlushError : public Exception
{
public:
    EFolderFlushError(const SystemString& fileName, const SystemString& reason, int errorCode = 0);
    EFolderFlushError(const SystemString& fileName, int errorCode);
};

// "Text exceeds memo capacity"
class EOutOfResources : public Exception
{
public:
    using Exception::Exception;
    static EOutOfResources MemoCapacity();
};

// A form resource that cannot be applied.
class EResourceError : public Exception
{
public:
    using Exception::Exception;
};

// The system's text for an error number (errno's on POSIX, GetLastError's on Windows),
// with trailing spaces, line breaks and periods cut off. Each system's half has its own.
SystemString SysErrorMessage(int errorNumber);
