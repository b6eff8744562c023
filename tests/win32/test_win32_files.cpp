// The Windows half of file access, on the real file system under wine: share modes with a
// second process, attributes, hard links, long and Cyrillic names, a full disk.
#include "exceptions.h"
#include "fileio.h"
#include "readwhole.h"
#include "textfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs

namespace fs = std::filesystem;

namespace {

constexpr std::size_t Unlimited = static_cast<std::size_t>(-1);

std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every byte but zero, with both kinds of break: what an editor text may hold.
std::string AllBytes()
{
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    return bytes;
}

// A folder of the test's own, removed with whatever it holds.
class TestFolder
{
public:
    TestFolder()
    {
        wchar_t temp[MAX_PATH + 1] = {};
        ::GetTempPathW(MAX_PATH + 1, temp);
        path_ = fs::path(temp) / ("ovrestal-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                  std::to_string(++count_));
        fs::create_directories(path_);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    ~TestFolder()
    {
        // Read-only files are made writable first, or they would stay.
        std::error_code error;
        for (fs::recursive_directory_iterator it(path_, error), end; !error && it != end;
             it.increment(error))
            ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(path_, error);
    }
    const fs::path& Path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }
    // The names in the folder, so that nothing left beside a file goes unseen.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.push_back(Utf8(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    static inline int count_ = 0;
    fs::path path_;
};

// A second process (this program, started with --hold) that opens a file with the given
// access and share mode and holds it until released.
class Holder
{
public:
    Holder(const fs::path& file, DWORD access, DWORD share)
    {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring ready = L"ovrestal-ready-" + std::to_wstring(++count_) + L"-" +
                                   std::to_wstring(::GetCurrentProcessId());
        ready_ = ::CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
        release_ = ::CreateEventW(nullptr, TRUE, FALSE, (ready + L"-release").c_str());
        std::wstring command = L"\"" + std::wstring(self) + L"\" --hold " +
                               std::to_wstring(access) + L" " + std::to_wstring(share) + L" " +
                               ready + L" \"" + file.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_))
            throw std::runtime_error("CreateProcessW failed");
        const HANDLE both[] = {ready_, process_.hProcess};
        held_ = ::WaitForMultipleObjects(2, both, FALSE, 60000) == WAIT_OBJECT_0;
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder()
    {
        ::SetEvent(release_);
        ::WaitForSingleObject(process_.hProcess, 60000);
        ::CloseHandle(process_.hProcess);
        ::CloseHandle(process_.hThread);
        ::CloseHandle(ready_);
        ::CloseHandle(release_);
    }
    bool Held() const { return held_; }

private:
    static inline int count_ = 0;
    HANDLE ready_ = nullptr;
    HANDLE release_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool held_ = false;
};

int Hold(DWORD access, DWORD share, const std::wstring& ready, const std::wstring& file)
{
    const HANDLE handle = ::CreateFileW(file.c_str(), access, share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 1;
    const HANDLE readyEvent = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, ready.c_str());
    const HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, (ready + L"-release").c_str());
    ::SetEvent(readyEvent);
    ::WaitForSingleObject(release, 60000);
    ::CloseHandle(handle);
    return 0;
}

template <typename Error, typename Operation> std::string MessageOf(Operation operation)
{
    try {
        operation();
    } catch (const Error& error) {
        return error.Message;
    }
    return "(no error)";
}

// The system's own view of a file: its number of names (the library's hard_link_count is
// always 1 on mingw) and its identity, which a replace changes and a write in place keeps.
BY_HANDLE_FILE_INFORMATION Info(const fs::path& path)
{
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    return info;
}

std::uint64_t FileId(const fs::path& path)
{
    const BY_HANDLE_FILE_INFORMATION info = Info(path);
    return (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

// Whether the file system keeps a creation time that is set (wine's on Linux does not).
bool KeepsCreationTime(const fs::path& folder)
{
    const fs::path probe = folder / "probe";
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    FILETIME set{0x12345678, 0x01d00000};
    FILETIME got{};
    ::SetFileTime(file, &set, nullptr, nullptr);
    ::GetFileTime(file, &got, nullptr, nullptr);
    ::CloseHandle(file);
    return ::CompareFileTime(&set, &got) == 0;
}

std::string SystemText(DWORD code)
{
    return SysErrorMessage(static_cast<int>(code));
}

} // namespace

// --- Exists ------------------------------------------------------------------------------

TEST(FileExists, MeansAFileNotAFolder)
{
    TestFolder folder;
    Put(folder / "a.daxo", "x");
    Put(folder / u8"заказ.daxo", "x");
    fs::create_directory(folder / "sub.daxo");
    EXPECT_TRUE(FileExists(Utf8(folder / "a.daxo")));
    EXPECT_TRUE(FileExists(Utf8(folder / u8"заказ.daxo")));
    EXPECT_FALSE(FileExists(Utf8(folder / "sub.daxo")));
    EXPECT_FALSE(FileExists(Utf8(folder / "missing.daxo")));
    EXPECT_FALSE(FileExists(""));
    // Not UTF-8: no name, rather than another one.
    EXPECT_FALSE(FileExists(Utf8(folder.Path()) + "\\\xcf\xf0\xe8.daxo"));
}

// --- Reading -----------------------------------------------------------------------------

TEST(Read, GivesEveryByteOfCyrillicAndLongNames)
{
    TestFolder folder;
    const fs::path cyrillic = folder / u8"Заказ №5.daxo";
    Put(cyrillic, AllBytes());
    EXPECT_EQ(ReadFileContent(Utf8(cyrillic), Unlimited), AllBytes());

    // Past the old limit of 260 characters, through folders of 100 each.
    fs::path deep = L"\\\\?\\" + folder.Path().wstring();
    for (int i = 0; i < 4; ++i)
        deep /= std::string(100, static_cast<char>('a' + i));
    fs::create_directories(deep);
    const fs::path longName = deep / "long.daxo";
    Put(longName, "long\r\n");
    const std::string typed = Utf8(longName).substr(4); // as typed, without \\?\ (no prefix)
    ASSERT_GT(typed.size(), 400u);
    EXPECT_TRUE(FileExists(typed));
    EXPECT_EQ(ReadFileContent(typed, Unlimited), "long\r\n");
}

TEST(Read, SharesWithReadersOnly)
{
    TestFolder folder;
    const fs::path file = folder / "held.daxo";
    Put(file, "text");
    const std::string name = Utf8(file);
    {
        // Another reader that lets others read: the file is read.
        Holder reader(file, GENERIC_READ, FILE_SHARE_READ);
        ASSERT_TRUE(reader.Held());
        EXPECT_EQ(ReadFileContent(name, Unlimited), "text");
    }
    {
        // Held open for writing by another program (which shares reading): refused.
        Holder writer(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(writer.Held());
        EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileContent(name, Unlimited); }),
                  "Cannot open file \"" + name + "\". " + SystemText(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(ReadFileContent(name, Unlimited), "text");
}

TEST(Read, ErrorsNameTheFileAsTypedWithTheSystemsText)
{
    TestFolder folder;
    fs::create_directory(folder / "dir.daxo");
    Put(folder / "big.daxo", "12345");
    struct Case
    {
        std::string name;
        std::string reason;
    };
    // A name as the user types it: relative to the current folder, forward slashes.
    ::SetCurrentDirectoryW(folder.Path().c_str());
    const Case cases[] = {
        {"missing.daxo", SystemText(ERROR_FILE_NOT_FOUND)},
        {"nofolder/x.daxo", SystemText(ERROR_PATH_NOT_FOUND)},
        {"dir.daxo", SystemText(ERROR_ACCESS_DENIED)},
        {"\xcf\xf0\xe8.daxo", SystemText(ERROR_NO_UNICODE_TRANSLATION)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf<EFOpenError>([&] { ReadFileContent(c.name, Unlimited); }),
                  "Cannot open file \"" + c.name + "\". " + c.reason);
    EXPECT_EQ(MessageOf<EOutOfResources>([&] { ReadFileContent("big.daxo", 4); }),
              "Text exceeds memo capacity");
    EXPECT_EQ(ReadFileContent("big.daxo", 5), "12345");
    EXPECT_EQ(ReadFileBuffer("big.daxo", 5).View(), "12345");
    EXPECT_EQ(MessageOf<EOutOfResources>([&] { ReadFileBuffer("big.daxo", 4); }),
              "Text exceeds memo capacity");
    // Within the limit as bytes, over it as text once its LF breaks are CR LF.
    Put(folder / "lf.daxo", "1\n2\n3");
    ReadingRulesScan scan;
    EXPECT_EQ(MessageOf<EOutOfResources>([&] { ReadFileBuffer("lf.daxo", 6, &scan); }),
              "Text exceeds memo capacity");
    ReadingRulesScan fits;
    EXPECT_EQ(ReadFileBuffer("lf.daxo", 7, &fits).View(), "1\n2\n3");
    EXPECT_FALSE(fits.Follows());
}

// --- Saving ------------------------------------------------------------------------------

TEST(Save, CreatesOrReplacesLeavingNothingBeside)
{
    TestFolder folder;
    const std::string created = Utf8(folder / u8"новый");
    WriteFileContent(created, AllBytes());
    EXPECT_EQ(Bytes(folder / u8"новый"), AllBytes());

    Put(folder / "old.daxo", std::string(100000, 'x'));
    WriteFileContent(Utf8(folder / "old.daxo"), "short\r\n");
    EXPECT_EQ(Bytes(folder / "old.daxo"), "short\r\n");
    WriteFileContent(Utf8(folder / "old.daxo"), "");
    EXPECT_EQ(fs::file_size(folder / "old.daxo"), 0u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"old.daxo", "новый"}));
}

TEST(Save, KeepsTheOldFilesAttributesAndCreationTime)
{
    TestFolder folder;
    const fs::path file = folder / "kept.daxo";
    Put(file, "old");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    WIN32_FILE_ATTRIBUTE_DATA before{};
    ASSERT_TRUE(::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &before));
    const std::uint64_t id = FileId(file);
    ::Sleep(50);
    WriteFileContent(Utf8(file), "new");
    EXPECT_NE(FileId(file), id) << "replaced, not written in place";
    WIN32_FILE_ATTRIBUTE_DATA after{};
    ASSERT_TRUE(::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &after));
    EXPECT_EQ(Bytes(file), "new");
    EXPECT_EQ(after.dwFileAttributes, before.dwFileAttributes);
    if (KeepsCreationTime(folder.Path()))
        EXPECT_EQ(::CompareFileTime(&after.ftCreationTime, &before.ftCreationTime), 0);
    else
        std::cout << "This file system keeps no creation time: not compared.\n";
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"kept.daxo"});
}

TEST(Save, WritesAFileWithSeveralNamesInPlace)
{
    TestFolder folder;
    const fs::path file = folder / "one.daxo";
    Put(file, "old text");
    ASSERT_TRUE(::CreateHardLinkW((folder / "two.daxo").c_str(), file.c_str(), nullptr));
    const std::uint64_t id = FileId(file);
    WriteFileContent(Utf8(file), "new");
    EXPECT_EQ(Bytes(file), "new");
    EXPECT_EQ(Bytes(folder / "two.daxo"), "new");
    EXPECT_EQ(FileId(file), id);
    EXPECT_EQ(Info(file).nNumberOfLinks, 2u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"one.daxo", "two.daxo"}));
}

TEST(Save, RefusesAReadOnlyOrHeldFileAndLeavesItUntouched)
{
    TestFolder folder;
    const fs::path readOnly = folder / "ro.daxo";
    Put(readOnly, "old");
    ASSERT_TRUE(::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string roName = Utf8(readOnly);
    EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileContent(roName, "new"); }),
              "Cannot create file \"" + roName + "\". " + SystemText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Bytes(readOnly), "old");

    const fs::path held = folder / "held.daxo";
    Put(held, "old");
    const std::string heldName = Utf8(held);
    for (const DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
        Holder holder(held, access, FILE_SHARE_READ);
        ASSERT_TRUE(holder.Held());
        EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileContent(heldName, "new"); }),
                  "Cannot create file \"" + heldName + "\". " +
                      SystemText(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(Bytes(held), "old");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"held.daxo", "ro.daxo"}));
}

TEST(Save, ErrorsNameTheFileAsTyped)
{
    TestFolder folder;
    fs::create_directory(folder / "dir.daxo");
    ::SetCurrentDirectoryW(folder.Path().c_str());
    // Only a file on a disk is written: not a device, nor a pipe whose reader never reads.
    const std::wstring pipeName =
        L"\\\\.\\pipe\\ovrestal-save-" + std::to_wstring(::GetCurrentProcessId());
    const std::unique_ptr<void, decltype(&::CloseHandle)> pipe(
        ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0,
                           nullptr),
        ::CloseHandle);
    ASSERT_NE(pipe.get(), INVALID_HANDLE_VALUE);
    struct Case
    {
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {"nofolder/x.daxo", SystemText(ERROR_PATH_NOT_FOUND)},
        {"dir.daxo", SystemText(ERROR_ACCESS_DENIED)},
        {"dir.daxo\\", SystemText(ERROR_INVALID_NAME)},
        {"\xcf\xf0\xe8.daxo", SystemText(ERROR_NO_UNICODE_TRANSLATION)},
        {"NUL", "Not a regular file"},
        {Utf8(pipeName), "Not a regular file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileContent(c.name, "x"); }),
                  "Cannot create file \"" + c.name + "\". " + c.reason);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"dir.daxo"});
}

TEST(Save, TakesLongNames)
{
    TestFolder folder;
    fs::path deep = L"\\\\?\\" + folder.Path().wstring();
    for (int i = 0; i < 4; ++i)
        deep /= std::string(100, static_cast<char>('a' + i));
    fs::create_directories(deep);
    const std::string typed = Utf8(deep / "long.daxo").substr(4);
    WriteFileContent(typed, "first");
    WriteFileContent(typed, "second");
    EXPECT_EQ(Bytes(deep / "long.daxo"), "second");
}

// A tiny file system mapped to a drive letter (by the script that runs this case).
TEST(Save, AFullDiskLeavesTheOldFileUntouched)
{
    const char* drive = std::getenv("OVRESTAL_SMALL_DRIVE");
    if (drive == nullptr)
        GTEST_SKIP() << "no small drive (run through small-disk.sh)";
    const std::string file = std::string(drive) + "\\order.daxo";
    const std::string old(16 * 1024, 'o');
    WriteFileContent(file, old);
    const std::string tooLarge(4 << 20, 'n');
    EXPECT_EQ(MessageOf<EWriteError>([&] { WriteFileContent(file, tooLarge); }),
              "Stream write error");
    EXPECT_EQ(ReadFileContent(file, Unlimited), old);
    // Nothing left beside it, and the room taken by the attempt is free again.
    WIN32_FIND_DATAW found{};
    int entries = 0;
    const HANDLE find = ::FindFirstFileW((fs::path(drive) / "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (found.cFileName[0] != L'.')
                ++entries;
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
    }
    EXPECT_EQ(entries, 1);
    WriteFileContent(file, std::string(16 * 1024, 'z'));
    EXPECT_EQ(ReadFileContent(file, Unlimited), std::string(16 * 1024, 'z'));
}

// A folder that takes no new file, holding a file the user may write (made by the script
// that runs this case, unprivileged.sh).
TEST(Save, InAFolderThatTakesNoNewFileGoesInPlaceBehindALocalCopy)
{
    const char* locked = std::getenv("OVRESTAL_LOCKED_FOLDER");
    if (locked == nullptr)
        GTEST_SKIP() << "no locked folder (run through unprivileged.sh)";
    const fs::path folder = locked;
    const fs::path file = folder / "order.daxo";
    const HANDLE probe = ::CreateFileW((folder / "probe").c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_EQ(probe, INVALID_HANDLE_VALUE) << "the folder takes new files";
    ::CloseHandle(probe);
    const std::uint64_t id = FileId(file);

    WriteFileContent(Utf8(file), "new text");
    EXPECT_EQ(Bytes(file), "new text");
    EXPECT_EQ(FileId(file), id);
    // The copy of the old text went to the user's local folder and is gone again.
    wchar_t local[MAX_PATH] = {};
    ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(local) / "Ovrestal", error))
        ADD_FAILURE() << "left: " << Utf8(entry.path());

    const std::string created = Utf8(folder / "new.daxo");
    EXPECT_EQ(MessageOf<EFCreateError>([&] { WriteFileContent(created, "x"); }),
              "Cannot create file \"" + created + "\". " + SystemText(ERROR_ACCESS_DENIED));
}

// A save cut short by the end of its process, at moments spread over the write: the file
// holds its old text or its new one, and what may be left beside it is the new file of a
// save killed between its flush and the replace, holding the whole new text, or killed in
// the instant between the new file's making and its marking for deletion, empty.
TEST(Save, AKilledSaveLeavesTheFileWholeAndNoPartialFileBeside)
{
    TestFolder folder;
    const fs::path file = folder / "order.daxo";
    const std::string old(1 << 20, 'o');
    constexpr std::size_t NewSize = 64 << 20;
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (const DWORD delay : {0, 1, 2, 5, 10, 20, 40, 80}) {
        Put(file, old);
        const std::wstring started = L"ovrestal-save-" + std::to_wstring(::GetCurrentProcessId());
        const HANDLE startedEvent = ::CreateEventW(nullptr, TRUE, FALSE, started.c_str());
        std::wstring command = L"\"" + std::wstring(self) + L"\" --save \"" + file.wstring() +
                               L"\" " + std::to_wstring(NewSize) + L" " + started;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION child{};
        ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &child));
        // From the moment the save begins.
        const HANDLE either[] = {startedEvent, child.hProcess};
        ::WaitForMultipleObjects(2, either, FALSE, 60000);
        ::CloseHandle(startedEvent);
        ::Sleep(delay);
        ::TerminateProcess(child.hProcess, 9);
        ::WaitForSingleObject(child.hProcess, 60000);
        ::CloseHandle(child.hProcess);
        ::CloseHandle(child.hThread);

        // The new text takes the name in one rename: the name always holds a whole text.
        ASSERT_TRUE(fs::exists(file)) << "after " << delay << " ms: no file under the name";
        const std::string now = Bytes(file);
        EXPECT_TRUE(now == old || now == std::string(NewSize, 'n'))
            << "after " << delay << " ms: " << now.size() << " bytes";
        for (const std::string& name : folder.Names()) {
            if (name == "order.daxo")
                continue;
            const auto size = fs::file_size(folder / name);
            EXPECT_TRUE(name.starts_with("order.daxo.ovrestal-new-")) << name;
            EXPECT_TRUE(size == NewSize || size == 0) << name << ": " << size << " bytes";
            fs::remove(folder / name);
        }
    }
}

int main(int argc, char** argv)
{
    int wideCount = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &wideCount);
    if (wideCount == 6 && std::wstring(wide[1]) == L"--hold")
        return Hold(static_cast<DWORD>(std::stoul(wide[2])),
                    static_cast<DWORD>(std::stoul(wide[3])), wide[4], wide[5]);
    if (wideCount == 5 && std::wstring(wide[1]) == L"--save") {
        const std::string text(std::stoul(wide[3]), 'n');
        ::SetEvent(::OpenEventW(EVENT_MODIFY_STATE, FALSE, wide[4]));
        try {
            WriteFileContent(Utf8(wide[2]), text);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    ::LocalFree(wide);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
