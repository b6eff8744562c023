#include "oldcopy.h"

#include "exceptions.h"
#include "widepath.h"

#include <sddl.h>
#include <shlobj.h>

namespace fileio {

namespace {

constexpr std::wstring_view CopyEnding = L".ovrestal-old-";

// The user's own folder for copies that cannot go beside their file.
std::wstring LocalFolder()
{
    wchar_t* known = nullptr;
    std::wstring folder;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &known) == S_OK)
        folder = known;
    ::CoTaskMemFree(known);
    if (folder.empty())
        return folder;
    // The result is not checked: the folder may exist already, and a real failure shows when the
    // copy is created in it.
    folder += L"\\Ovrestal";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\";
}

// Only the copy's owner may open it: a protected list with one entry, the owner's rights.
class OwnerOnly
{
public:
    OwnerOnly()
    {
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1,
                                                               &descriptor_, nullptr);
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = descriptor_;
    }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;
    ~OwnerOnly() { ::LocalFree(descriptor_); }
    SECURITY_ATTRIBUTES* Get() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

// A hidden new file, shown only once it holds the whole old content.
NewFile CreateCopy(const std::wstring& folder, const std::wstring& base)
{
    OwnerOnly owner;
    NewFile file;
    for (int tries = 0; tries < TemporaryNameAttempts; ++tries) {
        // At most 200 + 14 + 6 = 220 characters, within the 255 a file name may have.
        file.path = folder + base.substr(0, 200) + std::wstring(CopyEnding) + RandomSuffix();
        file.handle =
            Handle(::CreateFileW(file.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, owner.Get(),
                                 CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
        // Only a taken name is worth another draw; any other error would come again.
        if (file.handle || ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    return file;
}

bool Show(HANDLE file)
{
    FILE_BASIC_INFO basic{};
    // NORMAL clears the hidden attribute, where zero would mean no change; the times left at zero
    // stay as they are.
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

} // namespace

OldCopy OldCopy::Keep(const std::wstring& path, HANDLE file)
{
    const std::wstring folder = FolderOf(path);
    const std::wstring base = path.substr(folder.size());
    OldCopy kept;
    kept.copy_ = CreateCopy(folder, base);
    if (!kept.copy_.handle) {
        const DWORD besideError = ::GetLastError();
        const std::wstring local = LocalFolder();
        if (!local.empty())
            kept.copy_ = CreateCopy(local, base);
        if (!kept.copy_.handle) {
            const DWORD error = local.empty() ? besideError : ::GetLastError();
            const std::wstring& where = local.empty() ? folder : local;
            throw EFCreateError(Narrow(where + base + std::wstring(CopyEnding) + L"XXXXXX"),
                                SysErrorMessage(static_cast<int>(error)));
        }
    }
    // Shown once whole, and on disk with its name before the file is touched.
    FileContent old(file);
    std::size_t written = 0;
    if (!WriteAll(kept.copy_.handle.Get(), old, written) || !Show(kept.copy_.handle.Get()) ||
        !Flush(kept.copy_.handle.Get()))
        throw EWriteError();
    if (!FlushFolder(FolderOf(kept.copy_.path)))
        throw EFCreateError(Narrow(kept.copy_.path), LastErrorText());
    return kept;
}

bool OldCopy::PutBack(HANDLE file)
{
    try {
        // FileContent starts again at the first byte, though Keep left the handle's position at
        // the end of the copy.
        FileContent old(copy_.handle.Get());
        if (!Overwrite(file, old)) {
            copy_.keep = true;
            return false;
        }
    } catch (const EWriteError&) {
        // An unreadable copy ends like a failed write: `keep` stops Discard from deleting what may
        // be the only whole old content.
        copy_.keep = true;
        return false;
    }
    Remove();
    return true;
}

void OldCopy::Remove()
{
    const bool made = bool(copy_.handle);
    copy_.keep = false;
    copy_.Discard();
    // Flushed, so that a copy gone stays gone; one back after a power cut would still hold
    // the whole old content, as any copy left does.
    if (made)
        static_cast<void>(FlushFolder(FolderOf(copy_.path)));
}

} // namespace fileio
