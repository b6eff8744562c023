/*
 * The old content is copied first, so that a failure of any kind, even one thrown by the source,
 * leaves something to put back.
 */
#include "inplace.h"

#include "exceptions.h"
#include "oldcopy.h"
#include "winio.h"

namespace fileio {

void WriteInPlace(const std::wstring& path, HANDLE file, ByteSource& source)
{
    OldCopy copy = OldCopy::Keep(path, file);
    try {
        if (!Overwrite(file, source))
            throw EWriteError();
    } catch (...) {
        copy.PutBack(file);
        throw;
    }
    copy.Remove();
}

} // namespace fileio
