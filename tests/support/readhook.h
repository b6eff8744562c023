#pragma once

#include <QString>
#include <functional>
#include <sys/types.h>

// A point right after each read() the program's code makes from one file, in this process,
// where a test changes the file half way through its read, as another program may; the
// program itself has no such point. A suite that uses it links ovrestal_readhook, which
// wraps read() (-Wl,--wrap=read) in that suite alone.
class AfterEachRead
{
public:
    // `hook` gets the descriptor's offset after the read, once bytes came.
    AfterEachRead(const QString& path, std::function<void(off_t offset)> hook);
    ~AfterEachRead();
    AfterEachRead(const AfterEachRead&) = delete;
    AfterEachRead& operator=(const AfterEachRead&) = delete;
};
