#pragma once

#include "ansistring.h"

#include <exception>
#include <utility>

// The platform's errors: each carries the message the error box shows.
class Exception : public std::exception
{
public:
    explicit Exception(SystemString message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    SystemString Message;
};

// "Cannot open file "<name>". <reason>"
class EFOpenError : public Exception
{
public:
    EFOpenError(const SystemString& fileName, const SystemString& reason);
};

// "Cannot create file "<name>". <reason>"
class EFCreateError : public Exception
{
public:
    EFCreateError(const SystemString& fileName, const SystemString& reason);
};

// "Stream write error"
class EWriteError : public Exception
{
public:
    EWriteError();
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
