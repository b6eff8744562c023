/*
 * Writes bytes, or the pieces of a source one after another, repeating write after short or
 * interrupted calls until everything is out or a call fails.
 */
#include "posixio.h"

#include <algorithm>
#include <cerrno>

namespace fileio {

bool WriteAll(int fd, std::string_view bytes)
{
    // Linux moves at most about 2 GiB in one call.
    constexpr std::size_t MaxChunk = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), MaxChunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Without progress the loop would never end.
        if (n == 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool WriteAll(int fd, ByteSource& source, std::size_t& written)
{
    written = 0;
    // An empty piece marks the end of the source.
    for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) {
        if (!WriteAll(fd, piece))
            return false;
        written += piece.size();
    }
    return true;
}

} // namespace fileio
