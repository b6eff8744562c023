// The program's window under wine with a large file: it answers the system all along as the
// file loads into its memo and as it is saved, takes no command while the save runs, and
// shows the save's progress on the taskbar; the text and the modified mark are those of the
// file, and the file saved is the text.
#include "Unit1.h"
#include "application.h"
#include "exceptions.h"
#include "memowindow.h"
#include "programform.h"
#include "startfile.h"
#include "textfile.h"
#include "win32peer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <windows.h>

#include <shobjidl.h>

namespace {

// `size` bytes of lines of 20 to 100 bytes, Russian words in Windows-1251 among Latin words and
// numbers, LF breaks (the memo makes them CR LF) with a CR LF and a lone CR here and there.
std::string LargeText(std::size_t size = 4u << 20)
{
    const char* words[] = {"\xE7\xE0\xEA\xE0\xE7",
                           "\xF4\xEB\xE5\xEA\xF1",
                           "partner",
                           "\xCC\xEE\xF1\xEA\xE2\xE0",
                           "delivery",
                           "\xB9",
                           "12.5,"};
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        for (int word = 0; word < 3 + line % 14; ++word)
            text += std::string(words[(line + word) % 7]) + ' ';
        text += line % 97 == 0 ? "\r\n" : line % 101 == 0 ? "\r" : "\n";
    }
    text.resize(size);
    return text;
}

std::string TempFile(const char* name, const std::string& bytes)
{
    char folder[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH + 1, folder);
    // The temp folder comes with its closing backslash, so the name follows directly. The process
    // id keeps two runs apart, and within a run the tests pass different names.
    const std::string path =
        std::string(folder) + name + "-" + std::to_string(GetCurrentProcessId()) + ".daxo";
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before the path is returned. Binary mode keeps the mixed breaks as they are.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    return path;
}

// Looks through the direct children in Z order and gives the first match, or null. A null text
// accepts any caption, which is how the memo is found without knowing what it holds.
HWND WindowOfControl(HWND form, const wchar_t* className, const wchar_t* text)
{
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {}, caption[64] = {};
        GetClassNameW(child, name, 63);
        GetWindowTextW(child, caption, 63);
        // Window class names ignore case, so they are compared that way; the caption must match
        // exactly.
        if (lstrcmpiW(name, className) == 0 && (!text || std::wstring(caption) == text))
            return child;
    }
    return nullptr;
}

// The save button's text as the form shows it.
std::wstring SaveCaption()
{
    return WideFromAnsi(AnsiString(Form1->Button2->Caption));
}

BOOL CALLBACK CloseDialogs(HWND window, LPARAM seen)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 15);
    // EnumWindows passes the top-level windows of other programs too, hence the process check.
    // "#32770" is the system's class for dialog boxes.
    if (process == GetCurrentProcessId() && std::wstring(name) == L"#32770") {
        *reinterpret_cast<std::atomic<bool>*>(seen) = true;
        // Posted rather than sent: the watcher must not wait for a window thread that may be busy
        // inside the dialog.
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }
    // TRUE goes on to the next window, so several open dialogs are closed in one pass.
    return TRUE;
}

using Clock = std::chrono::steady_clock;

// A window of the test's own, answered by a thread that does nothing else, asked a message
// every 50 ms: when it is slow to answer (over a quarter of a second), it is the machine or
// wine that is stalled, not the window under test.
class Reference
{
public:
    // Starts two threads: one owns the window and answers, the other asks. The wait for the event
    // lies between them, so the asker finds the window handle already set.
    Reference()
    {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        owner_ = std::thread([this, ready] {
            // A window belongs to the thread that makes it, so it is made here and not in the
            // constructor's own thread. HWND_MESSAGE makes it a message-only window, never shown.
            window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      nullptr, nullptr);
            threadId_ = GetCurrentThreadId();
            SetEvent(ready);
            MSG message;
            // GetMessageW also delivers what other threads send, so the questions are answered
            // inside this call. The loop ends on WM_QUIT (0) or an error (-1).
            while (GetMessageW(&message, nullptr, 0, 0) > 0)
                DispatchMessageW(&message);
            // Windows lets only the creating thread destroy a window, so this cannot move to the
            // destructor.
            DestroyWindow(window_);
        });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
        asker_ = std::thread([this] {
            while (!done_) {
                const auto start = Clock::now();
                DWORD_PTR result = 0;
                const bool answered =
                    SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result);
                const auto end = Clock::now();
                // A question that times out after 1000 ms counts as a stall just as a late answer
                // does: 300 ms is recorded, 200 ms is not.
                if (!answered || end - start > std::chrono::milliseconds(250)) {
                    const std::lock_guard lock(mutex_);
                    stalls_.push_back({start, end});
                }
                Sleep(50);
            }
        });
    }
    ~Reference()
    {
        // The asker is stopped first, while the window can still answer its last question; then
        // the owner is told to quit. The other order would leave the asker sending to a window
        // that is gone.
        done_ = true;
        asker_.join();
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        owner_.join();
    }

    // Whether the machine stalled between the two moments.
    bool Stalled(Clock::time_point from, Clock::time_point to)
    {
        const std::lock_guard lock(mutex_);
        // Two spans overlap when each begins before the other ends: a stall from 1000 to 1600 ms
        // covers a question asked from 1500 to 2500 ms, but not one begun at 1600 ms.
        for (const auto& [start, end] : stalls_)
            if (start < to && end > from)
                return true;
        return false;
    }

private:
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
    std::atomic<bool> done_ = false;
    std::mutex mutex_;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> stalls_;
    std::thread owner_;
    std::thread asker_;
};

// What another thread sees of the window while a load or save runs on the window's own:
// every 200 ms a message it must answer within a limit, as the system asks (a miss while
// the reference window was slow to answer too is the machine's, and counted apart); a save
// asked of the save button (Button2) once it has answered twice; any dialog that opens
// (closed again at once).
class Watcher
{
public:
    // `limit`: how long the window may take to answer, in milliseconds.
    Watcher(HWND form, bool askSave, UINT limit)
        : form_(form), save_(WindowOfControl(form, L"Button", SaveCaption().c_str())),
          memo_(WindowOfControl(form, L"TMemo", nullptr)), askSave_(askSave), limit_(limit),
          thread_([this] { Watch(); })
    {}
    ~Watcher() { Stop(); }

    // The window's thread answers the watcher's last question before it waits for it.
    void Stop()
    {
        done_ = true;
        // Must run on the window's own thread. Joining at once would block the very thread the
        // watcher may be waiting for, and its last question would time out and be counted as a
        // miss.
        while (!finished_) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(5);
        }
        if (thread_.joinable())
            thread_.join();
    }

    int answered = 0;
    int missed = 0;
    int missedInStalls = 0;
    bool memoHeldBack = false;
    std::atomic<bool> dialogSeen = false;

private:
    void Watch()
    {
        bool saveAsked = false;
        while (!done_) {
            DWORD_PTR result = 0;
            const auto start = Clock::now();
            if (SendMessageTimeoutW(form_, WM_NULL, 0, 0, SMTO_NORMAL, limit_, &result))
                ++answered;
            else if (reference_.Stalled(start, Clock::now()))
                ++missedInStalls;
            else
                ++missed;
            // The click the button would give, and the command it would send, while the save
            // runs: once it has ended the click would rightly start a save of its own.
            if (askSave_ && answered >= 1 && !saveAsked && !IsWindowEnabled(memo_)) {
                saveAsked = true;
                memoHeldBack = true;
                SendMessageTimeoutW(save_, BM_CLICK, 0, 0, SMTO_NORMAL, 1000, &result);
                SendMessageTimeoutW(form_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(save_), BN_CLICKED),
                                    reinterpret_cast<LPARAM>(save_), SMTO_NORMAL, 1000, &result);
            }
            EnumWindows(CloseDialogs, reinterpret_cast<LPARAM>(&dialogSeen));
            Sleep(200);
        }
        finished_ = true;
    }

    HWND form_;
    HWND save_;
    HWND memo_;
    bool askSave_;
    UINT limit_;
    Reference reference_;
    std::atomic<bool> done_ = false;
    std::atomic<bool> finished_ = false;
    // Must stay the last member: members are built in this order, and the thread uses the
    // reference window and both flags as soon as it starts.
    std::thread thread_;
};

// A taskbar that keeps the calls made of it, each passed on to the system's own.
class RecordingTaskbar final : public ITaskbarList3
{
public:
    // Takes over the caller's reference to the real taskbar and gives it up in the destructor.
    explicit RecordingTaskbar(ITaskbarList3* real) : real_(real) {}
    ~RecordingTaskbar() { real_->Release(); }

    // Static, so the list outlives the taskbar object, which may be released before the test reads
    // it. A test clears it before its load.
    static inline std::vector<std::string> calls;

    // The real call is made while the arguments are evaluated, so an entry is added after the
    // system has answered and carries its outcome, as in "HrInit ok".
    HRESULT Keep(std::string call, HRESULT result)
    {
        calls.push_back(call + (SUCCEEDED(result) ? " ok" : " failed"));
        return result;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // The four interfaces form a single line of inheritance, so one pointer serves for them
        // all.
        if (iid == IID_IUnknown || iid == IID_ITaskbarList || iid == IID_ITaskbarList2 ||
            iid == IID_ITaskbarList3) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local because the member is gone once the object has deleted itself.
        const ULONG left = --references_;
        if (!left)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE HrInit() override { return Keep("HrInit", real_->HrInit()); }
    // Calls other than HrInit and the two progress calls are passed on unrecorded, so they do not
    // shift the positions the test checks.
    HRESULT STDMETHODCALLTYPE AddTab(HWND w) override { return real_->AddTab(w); }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND w) override { return real_->DeleteTab(w); }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND w) override { return real_->ActivateTab(w); }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND w) override { return real_->SetActiveAlt(w); }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND w, BOOL f) override
    {
        return real_->MarkFullscreenWindow(w, f);
    }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND w, ULONGLONG done, ULONGLONG total) override
    {
        // The test reads this entry back with sscanf, so the order and the spaces are part of the
        // format.
        return Keep("SetProgressValue " + std::to_string(done) + " " + std::to_string(total),
                    real_->SetProgressValue(w, done, total));
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND w, TBPFLAG state) override
    {
        return Keep("SetProgressState " + std::to_string(state), real_->SetProgressState(w, state));
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND t, HWND m) override
    {
        return real_->RegisterTab(t, m);
    }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND t) override { return real_->UnregisterTab(t); }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND t, HWND b) override
    {
        return real_->SetTabOrder(t, b);
    }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND t, HWND m, DWORD r) override
    {
        return real_->SetTabActive(t, m, r);
    }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND w, UINT n, LPTHUMBBUTTON b) override
    {
        return real_->ThumbBarAddButtons(w, n, b);
    }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND w, UINT n, LPTHUMBBUTTON b) override
    {
        return real_->ThumbBarUpdateButtons(w, n, b);
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND w, HIMAGELIST l) override
    {
        return real_->ThumbBarSetImageList(w, l);
    }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND w, HICON i, LPCWSTR d) override
    {
        return real_->SetOverlayIcon(w, i, d);
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND w, LPCWSTR t) override
    {
        return real_->SetThumbnailTooltip(w, t);
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND w, RECT* c) override
    {
        return real_->SetThumbnailClip(w, c);
    }

private:
    ITaskbarList3* real_;
    // Starts at 1 for the maker. QueryInterface raises it to 2 and the factory's own Release
    // brings it back to 1, the caller's.
    ULONG references_ = 1;
};

// Makes the recording taskbar in place of the system's, which it wraps.
class RecordingFactory final : public IClassFactory
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the factory lives on the test's stack and must not delete
    // itself. Its registration has to be revoked before it goes out of scope.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
        // The system's class is taken straight from its DLL. CoCreateInstance would find this
        // factory, registered under the same class id, and call back into it without end. The DLL
        // must stay loaded while the real taskbar lives.
        HMODULE frame = LoadLibraryW(L"explorerframe.dll");
        const auto get = reinterpret_cast<GetClassObject>(
            reinterpret_cast<void*>(GetProcAddress(frame, "DllGetClassObject")));
        IClassFactory* factory = nullptr;
        if (!get ||
            FAILED(get(CLSID_TaskbarList, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
            return E_FAIL;
        ITaskbarList3* real = nullptr;
        const HRESULT made =
            factory->CreateInstance(nullptr, IID_ITaskbarList3, reinterpret_cast<void**>(&real));
        factory->Release();
        if (FAILED(made))
            return made;
        auto* recording = new RecordingTaskbar(real);
        const HRESULT result = recording->QueryInterface(iid, out);
        // Drops the maker's reference. If the interface was refused, this was the last one, and
        // the recorder goes together with the real taskbar it holds.
        recording->Release();
        return result;
    }
};

class Large : public testing::Test
{
protected:
    static void SetUpTestSuite() { ShowProgramForm(); }
    void SetUp() override
    {
        Form1->Memo1->Lines->Text = AnsiString();
        Form1->Memo1->Modified = true;
    }
};

// This process's form: the other window suites, run at once under the same wine server,
// show forms of the same class.
HWND FormWindow()
{
    return WindowOf(Form1);
}

double Seconds(Clock::duration time)
{
    return std::chrono::duration<double>(time).count();
}

std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(Large, AFileLoadsWithTheWindowAnswering)
{
    // The engine keeps the bytes as read and lays out only what is shown: a load is the
    // read, over before the system could find the window slow.
    const std::string bytes = LargeText(64u << 20);
    const std::string path = TempFile("answers", bytes);
    HWND form = FormWindow();
    ASSERT_NE(form, nullptr);

    // A load is one read: on a busy machine 64 MiB may take over a second, never the five
    // after which the system would show the window as not responding.
    Watcher watcher(form, false, 5000);
    const auto start = Clock::now();
    Form1->Memo1->Lines->LoadFromFile(path);
    const auto took = Clock::now() - start;
    watcher.Stop();
    std::printf("64 MiB loaded in %.2f s: %d answers, %d missed, %d missed while the machine "
                "stalled\n",
                Seconds(took), watcher.answered, watcher.missed, watcher.missedInStalls);

    EXPECT_EQ(watcher.missed, 0);
    EXPECT_TRUE(MemoWindowOf(Form1->Memo1).Controller().Store().Text() == ApplyReadingRules(bytes));
    EXPECT_FALSE(MemoWindowOf(Form1->Memo1).Controller().IsModified())
        << "a text set whole clears the mark";
    DeleteFileA(path.c_str());
}

TEST_F(Large, ASaveAnswersTakesNoCommandAndShowsItsProgress)
{
    const std::string bytes = ApplyReadingRules(LargeText(64u << 20));
    Form1->Memo1->Lines->Text = bytes;
    const std::string path = TempFile("saved", "");
    HWND form = FormWindow();
    ASSERT_NE(form, nullptr);
    const AnsiString prompt = Form1->Label1->Caption;
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    RecordingFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_TaskbarList, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    RecordingTaskbar::calls.clear();

    Watcher watcher(form, true, 1000);
    const auto start = Clock::now();
    Form1->Memo1->Lines->SaveToFile(path);
    const auto took = Clock::now() - start;
    watcher.Stop();
    CoRevokeClassObject(cookie);
    CoUninitialize();
    std::printf("64 MiB saved in %.2f s: %d answers, %d missed, %d missed while the machine "
                "stalled\n",
                Seconds(took), watcher.answered, watcher.missed, watcher.missedInStalls);

    EXPECT_EQ(watcher.missed, 0);
    EXPECT_FALSE(watcher.dialogSeen) << "a save began during the save";
    EXPECT_EQ(AnsiString(Form1->Label1->Caption), prompt);
    EXPECT_TRUE(FileBytes(path) == bytes);
    EXPECT_TRUE(IsWindowEnabled(WindowOfControl(form, L"TMemo", nullptr)));
    EXPECT_TRUE(IsWindowEnabled(WindowOfControl(form, L"Button", SaveCaption().c_str())));
    DeleteFileA(path.c_str());

    // The progress once the save has taken half a second (on a fast disk 64 MiB takes
    // less, and shows none): each call in order and succeeding, the memo closed to input.
    const std::vector<std::string>& calls = RecordingTaskbar::calls;
    if (calls.empty()) {
        EXPECT_LT(Seconds(took), 2.0) << "a long save showed no progress";
        return;
    }
    if (watcher.answered >= 3) {
        EXPECT_TRUE(watcher.memoHeldBack) << "the memo took input during the save";
    }
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "HrInit ok");
    EXPECT_EQ(calls[1], "SetProgressState 2 ok"); // TBPF_NORMAL
    unsigned long long last = 0;
    for (std::size_t i = 2; i + 1 < calls.size(); ++i) {
        unsigned long long done = 0, of = 0;
        char result[8] = {};
        ASSERT_EQ(
            std::sscanf(calls[i].c_str(), "SetProgressValue %llu %llu %7s", &done, &of, result), 3)
            << calls[i];
        EXPECT_EQ(of, bytes.size());
        EXPECT_GT(done, last);
        EXPECT_LT(done, bytes.size());
        EXPECT_STREQ(result, "ok");
        last = done;
    }
    EXPECT_EQ(calls.back(), "SetProgressState 0 ok"); // TBPF_NOPROGRESS
}

TEST_F(Large, SaysWhatOfTheFileAZeroByteLeavesOut)
{
    Form1->Memo1->Lines->Text = "kept";
    const std::string path = TempFile("zero", std::string("abc\0def\r\nmore\r\n", 15));
    try {
        Form1->Memo1->Lines->LoadFromFile(path);
        ADD_FAILURE() << "the text was cut without a word";
    } catch (const ETextCut& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The text of \"" + path +
                      "\" ends at its first zero byte: 12 of its 15 bytes are not shown, and a "
                      "save under this name leaves them out");
    }
    EXPECT_EQ(MemoWindowOf(Form1->Memo1).Controller().Store().Text(), "abc")
        << "the text before it is shown";
    DeleteFileA(path.c_str());
}

// The file named on the command line, as the Qt half takes it too: made full by putting the
// current folder before it, its text otherwise as given, for the system to read.
TEST(StartFile, IsTheNameAsGivenMadeFull)
{
    std::wstring here(MAX_PATH, L'\0');
    here.resize(GetCurrentDirectoryW(MAX_PATH, here.data()));
    ASSERT_FALSE(here.empty());
    std::string folder(here.size() * 3, '\0');
    folder.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, here.data(), static_cast<int>(here.size()), folder.data(),
                            static_cast<int>(folder.size()), nullptr, nullptr)));
    if (!folder.ends_with('\\'))
        folder += '\\';
    const struct
    {
        std::vector<std::string> arguments;
        std::string name;
    } cases[] = {
        {{"Ovrestal.exe"}, ""},
        {{"Ovrestal.exe", "a.daxo"}, folder + "a.daxo"},
        {{"Ovrestal.exe", "sub\\..\\a.daxo"}, folder + "sub\\..\\a.daxo"},
        {{"Ovrestal.exe", "a.daxo\\."}, folder + "a.daxo\\."},
        {{"Ovrestal.exe", "a.daxo\\"}, folder + "a.daxo\\"},
        {{"Ovrestal.exe", "C:\\data\\a.daxo"}, "C:\\data\\a.daxo"},
        {{"Ovrestal.exe", "", "\xD0\xB4.daxo"}, folder + "\xD0\xB4.daxo"},
        {{"Ovrestal.exe", "--", "--help"}, folder + "--help"},
    };
    for (const auto& [arguments, name] : cases)
        EXPECT_EQ(StartFileName(arguments), name) << arguments.back();
}

TEST_F(Large, RefusesAFileOverTheCapacityBeforeReadingIt)
{
    Form1->Memo1->Lines->Text = "kept";
    // A file one byte over 1 GiB, sparse (of zeros: all of it would be read before the
    // memo's text is cut at the first).
    const std::string path = TempFile("capacity", "");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    size.QuadPart = (1ll << 30) + 1;
    SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
    try {
        Form1->Memo1->Lines->LoadFromFile(path);
        ADD_FAILURE() << "a file over the capacity was taken";
    } catch (const EOutOfResources& error) {
        EXPECT_STREQ(error.what(), "Text exceeds memo capacity");
    }
    EXPECT_EQ(MemoWindowOf(Form1->Memo1).Controller().Store().Text(), "kept");
    DeleteFileA(path.c_str());
}

} // namespace
