// The built program's resources, read back the way Windows reads them: the version its
// file properties show, the icons Explorer and the window use, the manifest the loader
// applies, and the form the program is built from.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A path the test was given by the build (a Unix path) as wine's Z: drive names it.
std::wstring Given(const wchar_t* variable)
{
    // An unset variable gives an empty string, which the callers assert on before they use the
    // path.
    const wchar_t* value = _wgetenv(variable);
    if (value == nullptr)
        return {};
    std::wstring path = value;
    for (wchar_t& ch : path)
        if (ch == L'/')
            ch = L'\\';
    // For example, /build/app.exe becomes \build\app.exe and then Z:\build\app.exe, while a path
    // that already starts with a drive letter only has its slashes turned.
    return path.starts_with(L'\\') ? L"Z:" + path : path;
}

struct ModuleFree
{
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

// The program's resources without running any of its code.
Module LoadForResources(const std::wstring& program)
{
    // Loaded this way, the file is mapped as data: no entry point runs and no imports are
    // resolved, so the handle serves for resource lookups but not for GetProcAddress. A failed
    // load gives an empty Module, which SetUp reports.
    return Module(LoadLibraryExW(program.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

// Copies the resource's bytes out by their recorded size, so zeros inside are kept and the result
// does not depend on the module staying loaded. A resource that isn't there comes back empty, and
// the tests' size and content checks then fail on it.
std::string Resource(HMODULE module, const wchar_t* name, const wchar_t* type)
{
    HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr)
        return {};
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return data == nullptr ? std::string() : std::string(data, SizeofResource(module, found));
}

#pragma pack(push, 2)
// The layout stored in the file, 14 bytes an entry. Without the 2-byte packing the DWORD would pad
// the struct to 16, and every entry after the first would be read from the wrong offset.
struct GroupIconEntry
{
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    // The number of the RT_ICON resource that holds the picture, not an offset into the group.
    WORD id;
};
struct GroupIconHeader
{
    WORD reserved, type, count;
};
#pragma pack(pop)

class ProgramResources : public testing::Test
{
protected:
    // Runs before each test; a failed assertion here keeps the test's body from running, so the
    // tests can use module without checking it.
    void SetUp() override
    {
        program = Given(L"OVRESTAL_PROGRAM");
        ASSERT_FALSE(program.empty()) << "OVRESTAL_PROGRAM names the built program";
        module = LoadForResources(program);
        ASSERT_TRUE(module) << "the program cannot be loaded for its resources: " << GetLastError();
    }

    std::wstring program;
    Module module;
};

// The key is the full path inside the version block. The value found points into info, hence the
// copy; a missing or empty value gives an empty string.
std::wstring VersionValue(const std::vector<char>& info, const std::wstring& key)
{
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0)
        return {};
    return std::wstring(static_cast<const wchar_t*>(value)); // ends at its NUL
}

TEST_F(ProgramResources, VersionIsTheProjectsInRussianAndItsCodePage)
{
    DWORD ignored = 0;
    // The version calls open the file by its path and don't use the fixture's module.
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Checked before the other fields, so that they are read from a real fixed-info block.
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    int major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(OVRESTAL_VERSION, "%d.%d.%d", &major, &minor, &patch), 3);
    // MAKELONG takes the low word first. Version 2.5.7 gives 0x00020005 here and 0x00070000 in the
    // next check, the fourth part being zero.
    EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(minor, major)));
    EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, patch)));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // Explorer picks the strings by the translation the resource declares.
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // The length is in bytes, and one language and code page pair takes two WORDs.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0419); // Russian
    EXPECT_EQ(translation[1], 1251);

    // The block's name is the translation pair in hexadecimal: 0419 for the language and 04E3 for
    // 1251.
    const std::wstring block = L"\\StringFileInfo\\041904E3\\";
    const std::string version = OVRESTAL_VERSION;
    EXPECT_EQ(VersionValue(info, block + L"FileVersion"),
              std::wstring(version.begin(), version.end()));
    EXPECT_EQ(VersionValue(info, block + L"ProductVersion"),
              std::wstring(version.begin(), version.end()));
    EXPECT_EQ(VersionValue(info, block + L"ProductName"), L"Ovrestal");
    EXPECT_EQ(VersionValue(info, block + L"OriginalFilename"), L"Ovrestal.exe");
    EXPECT_FALSE(VersionValue(info, block + L"FileDescription").empty());
}

// Each icon group names images that are all there: two scripts numbering their images
// alike once made the linker drop one, leaving a group pointing at another's picture.
TEST_F(ProgramResources, EveryIconGroupHasAllItsImages)
{
    // Shared by both groups, so an image number that comes up again in either one fails the
    // insert.
    std::set<WORD> used;
    for (const wchar_t* name : {L"MAINICON", L"BKCLOSE"}) {
        SCOPED_TRACE(testing::Message() << "group " << std::string(name, name + wcslen(name)));
        const std::string group = Resource(module.get(), name, RT_GROUP_ICON);
        ASSERT_GE(group.size(), sizeof(GroupIconHeader));
        GroupIconHeader header;
        std::memcpy(&header, group.data(), sizeof header);
        EXPECT_EQ(header.type, 1);
        ASSERT_GE(header.count, 1);
        // Six images, for instance, need 6 + 6 * 14 = 90 bytes. An exact match keeps the loop's
        // copies inside the group's data.
        ASSERT_EQ(group.size(), sizeof header + header.count * sizeof(GroupIconEntry));
        for (WORD i = 0; i < header.count; ++i) {
            GroupIconEntry entry;
            // Copied out because the bytes in the string have no promised alignment for the
            // struct.
            std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
            EXPECT_TRUE(used.insert(entry.id).second) << "image " << entry.id << " in two groups";
            const std::string image = Resource(module.get(), MAKEINTRESOURCEW(entry.id), RT_ICON);
            // An image that is missing reads as empty, so its size of 0 differs from the size the
            // group records.
            EXPECT_EQ(image.size(), entry.bytes) << "image " << entry.id;
        }
    }
}

// The program's icon at each size Explorer and the window ask for, 256 pixels for the large
// views among them (stored as PNG, as Windows takes an image that large), the others as
// 32-bit bitmaps, which every Windows draws.
TEST_F(ProgramResources, MainIconHasEverySizeUpTo256)
{
    const std::string group = Resource(module.get(), L"MAINICON", RT_GROUP_ICON);
    ASSERT_GE(group.size(), sizeof(GroupIconHeader));
    GroupIconHeader header;
    std::memcpy(&header, group.data(), sizeof header);
    ASSERT_EQ(group.size(), sizeof header + header.count * sizeof(GroupIconEntry));
    std::set<int> sizes;
    for (WORD i = 0; i < header.count; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
        const int size = entry.width == 0 ? 256 : entry.width; // 0 stands for 256
        EXPECT_EQ(entry.height, entry.width);
        sizes.insert(size);
        const std::string image = Resource(module.get(), MAKEINTRESOURCEW(entry.id), RT_ICON);
        if (size == 256) {
            EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1A\n");
        } else {
            BITMAPINFOHEADER bitmap{};
            ASSERT_GE(image.size(), sizeof bitmap) << size << " pixels";
            std::memcpy(&bitmap, image.data(), sizeof bitmap);
            EXPECT_EQ(bitmap.biSize, sizeof bitmap) << size << " pixels";
            EXPECT_EQ(bitmap.biBitCount, 32) << size << " pixels";
        }
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 256}));
}

TEST_F(ProgramResources, ManifestAsksForCommonControlsSixAndPerMonitorDpi)
{
    // The loader takes a program's own manifest from resource number 1, so one stored under
    // another number would not be applied.
    const std::string manifest = Resource(module.get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_FALSE(manifest.empty()) << "no manifest for the loader";
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
}

TEST_F(ProgramResources, FormIsTheOneInTheSources)
{
    const std::wstring source = Given(L"OVRESTAL_FORM");
    ASSERT_FALSE(source.empty()) << "OVRESTAL_FORM names the form's source";
    // Binary mode keeps the line breaks as they are stored; text mode would turn CR LF into LF and
    // the comparison with the resource would fail.
    std::ifstream in(source.c_str(), std::ios::binary);
    ASSERT_TRUE(in) << "cannot read the form's source";
    const std::string expected(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(Resource(module.get(), L"TFORM1", RT_RCDATA), expected);
}

} // namespace
