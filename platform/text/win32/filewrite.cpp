// Saving a file, in five steps: resolve the name, open the old file shared with nobody,
// choose between a replace and a write in place, write, publish.
#include "exceptions.h"
#include "fileio.h"
#include "inplace.h"
#include "widepath.h"
#include "winio.h"

#include <aclapi.h>
#include <optional>
#include <vector>

using namespace fileio;

namespace {

constexpr std::wstring_view NewEnding = L".ovrestal-new-";

std::wstring Resolve(const SystemString& fileName)
{
    std::optional<std::wstring> path = SystemPath(fileName);
    if (!path)
        throw EFCreateError(fileName, SysErrorMessage(ERROR_NO_UNICODE_TRANSLATION));
    // A name that ends in a separator names a folder, never a file.
    if (path->empty() || path->back() == L'\\' || path->back() == L'/')
        throw EFCreateError(
            fileName, SysErrorMessage(path->empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME));
    return *path;
}

struct OldFile
{
    Handle handle; // invalid: there is no old file
    BY_HANDLE_FILE_INFORMATION info{};
    bool isLink = false;
};

// Opening the old file for reading and writing asks its own rights and its read-only
// attribute (a replace would slip past both), and sharing nothing keeps every other
// program out of it until the save is done: one that holds it is refused here.
OldFile OpenOld(const SystemString& fileName, const std::wstring& path)
{
    // The read-only attribute refuses a write even to who may change it (as wine running
    // as root would let the open through).
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw EFCreateError(fileName, SysErrorMessage(ERROR_ACCESS_DENIED));
    OldFile old;
    old.handle = Handle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!old.handle) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            throw EFCreateError(fileName, LastErrorText());
        return old;
    }
    // Only a file on a disk is written: a pipe whose reader never reads would hold the
    // save, and a device is no file to keep. Refused before a byte goes to it.
    if (::GetFileType(old.handle.Get()) != FILE_TYPE_DISK)
        throw EFCreateError(fileName, NotRegularReason);
    old.isLink =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (!::GetFileInformationByHandle(old.handle.Get(), &old.info))
        throw EFCreateError(fileName, LastErrorText());
    return old;
}

// Deleted when its last handle closes, also when the program is killed, until published.
bool MarkForDeletion(HANDLE file, bool remove)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

// The new file beside the old one. None where a replace would change what the name stands
// for: a file with several names, a link (the link stays, its target is written), a
// folder that takes no new file while the old one may be written.
std::optional<NewFile> ChooseReplacement(const SystemString& fileName, const std::wstring& path,
                                         const OldFile& old)
{
    if (old.handle && (old.info.nNumberOfLinks > 1 || old.isLink))
        return std::nullopt;
    const std::wstring folder = FolderOf(path);
    NewFile file;
    for (int tries = 0; tries < TemporaryNameAttempts; ++tries) {
        file.path =
            folder + path.substr(folder.size(), 200) + std::wstring(NewEnding) + RandomSuffix();
        file.handle = Handle(::CreateFileW(
            file.path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC | WRITE_OWNER, 0,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.handle || ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (!file.handle) {
        const DWORD error = ::GetLastError();
        if (old.handle && error == ERROR_ACCESS_DENIED)
            return std::nullopt;
        throw EFCreateError(fileName, SysErrorMessage(static_cast<int>(error)));
    }
    MarkForDeletion(file.handle.Get(), true);
    return file;
}

void Write(HANDLE file, ByteSource& source)
{
    std::size_t written = 0;
    if (!WriteAll(file, source, written))
        throw EWriteError();
}

// The old file's attributes and creation time.
void GiveAttributes(HANDLE file, const BY_HANDLE_FILE_INFORMATION& old)
{
    constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;
    FILE_BASIC_INFO basic{};
    basic.CreationTime.LowPart = old.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(old.ftCreationTime.dwHighDateTime);
    basic.FileAttributes = old.dwFileAttributes & Kept;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// The old file's owner, group and access list, its own entries and whether it inherits
// its folder's (which the new file, in the same folder, inherits alike). False where they
// cannot be given (another user's file, without the right to give its owner).
bool GiveSecurity(HANDLE from, HANDLE to)
{
    constexpr SECURITY_INFORMATION Identity =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
    PSID owner = nullptr, group = nullptr;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(from, SE_FILE_OBJECT, Identity | DACL_SECURITY_INFORMATION, &owner,
                          &group, &access, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    const SECURITY_INFORMATION inheritance = (control & SE_DACL_PROTECTED)
                                                 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                 : UNPROTECTED_DACL_SECURITY_INFORMATION;
    const bool given =
        ::SetSecurityInfo(to, SE_FILE_OBJECT, Identity | DACL_SECURITY_INFORMATION | inheritance,
                          owner, group, access, nullptr) == ERROR_SUCCESS;
    ::LocalFree(descriptor);
    return given;
}

// The old file's named streams (a download's Zone.Identifier among them), on the new file
// and flushed. False where one cannot be copied.
bool GiveStreams(const std::wstring& from, const std::wstring& to)
{
    WIN32_FIND_STREAM_DATA stream{};
    const HANDLE find = ::FindFirstStreamW(from.c_str(), FindStreamInfoStandard, &stream, 0);
    if (find == INVALID_HANDLE_VALUE) // none, or a file system without streams
        return ::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_INVALID_PARAMETER;
    bool copied = true;
    do {
        const std::wstring name = stream.cStreamName; // ":NAME:$DATA"
        if (name == L"::$DATA")
            continue;
        const Handle source(::CreateFileW((from + name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        const Handle target(::CreateFileW((to + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, 0, nullptr));
        try {
            FileContent content(source.Get());
            std::size_t written = 0;
            copied =
                source && target && WriteAll(target.Get(), content, written) && Flush(target.Get());
        } catch (const EWriteError&) {
            copied = false;
        }
    } while (copied && ::FindNextStreamW(find, &stream));
    ::FindClose(find);
    return copied;
}

// A file given its final name through its handle.
bool RenameTo(HANDLE file, const std::wstring& path)
{
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + path.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(path.size() * sizeof(wchar_t));
    path.copy(rename->FileName, path.size());
    return ::SetFileInformationByHandle(file, FileRenameInfo, rename,
                                        static_cast<DWORD>(buffer.size())) != 0;
}

// The new file, flushed, under the old one's name. Where there was none, it is renamed;
// else it takes the old file's attributes, creation time, security and streams first, and
// its place in one rename, so that the name always holds the whole old text or the whole
// new one. False where the old file's identity cannot be given or the rename is refused:
// nothing has changed then.
bool Publish(const SystemString& fileName, const std::wstring& path, OldFile& old, NewFile& file)
{
    bool identityGiven = true;
    if (old.handle) {
        GiveAttributes(file.handle.Get(), old.info);
        identityGiven =
            GiveSecurity(old.handle.Get(), file.handle.Get()) && GiveStreams(path, file.path);
    }
    if (!Flush(file.handle.Get()))
        throw EWriteError();
    // From here the new file goes only as NewFile discards it: the text may go in place.
    if (!MarkForDeletion(file.handle.Get(), false))
        throw EFCreateError(fileName, LastErrorText());
    if (!old.handle) {
        if (!RenameTo(file.handle.Get(), path))
            throw EFCreateError(fileName, LastErrorText());
        file.keep = true;
    } else {
        file.handle.Close();
        old.handle.Close();
        if (!identityGiven || !::MoveFileExW(file.path.c_str(), path.c_str(),
                                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return false;
        file.keep = true;
    }
    // The rename is done and cannot be taken back: a folder not on disk is told.
    if (!FlushFolder(FolderOf(path)))
        throw EFolderFlushError(fileName, LastErrorText());
    return true;
}

// The text written to the new file goes in place from there, once the old file is open
// again as it was for the replace.
void WriteInPlaceFrom(const SystemString& fileName, const std::wstring& path, const NewFile& file)
{
    // The new file goes as `written` closes.
    const Handle written(::CreateFileW(file.path.c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!written) {
        ::DeleteFileW(file.path.c_str());
        throw EWriteError();
    }
    const OldFile old = OpenOld(fileName, path);
    if (!old.handle)
        throw EFCreateError(fileName, SysErrorMessage(ERROR_FILE_NOT_FOUND));
    FileContent content(written.Get());
    WriteInPlace(path, old.handle.Get(), content);
}

} // namespace

void WriteFileContent(const SystemString& fileName, ByteSource& source)
{
    const std::wstring path = Resolve(fileName);
    OldFile old = OpenOld(fileName, path);
    std::optional<NewFile> replacement = ChooseReplacement(fileName, path, old);
    if (!replacement) {
        WriteInPlace(path, old.handle.Get(), source);
        return;
    }
    Write(replacement->handle.Get(), source);
    if (!Publish(fileName, path, old, *replacement))
        WriteInPlaceFrom(fileName, path, *replacement);
}
