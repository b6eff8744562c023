#include "inplace.h"

#include "exceptions.h"
#include "oldcopy.h"
#include "winio.h"

namespace fileio {

void WriteInPlace(const std::wstring& path, HANDLE file, ByteSource& source)
{
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        std::size_t written = 0;
        if (!WriteAll(file, source, written))
            throw EWriteError();
        return;
    }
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
