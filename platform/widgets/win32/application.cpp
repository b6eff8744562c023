/*
 * Runs the program on Win32, from start-up through the message loop to the exit status. Initialize
 * comes before Run: it sets the title and takes the start file from the command line, which Run
 * opens once the main form is shown. Text is held as UTF-8 and turned into UTF-16 for the system's
 * calls.
 */
#include "application.h"

#include "exceptions.h"
#include "messages.h"
#include "startfile.h"
#include "win32peer.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TApplication applicationObject;

// The command line's arguments, in UTF-8.
std::vector<std::string> CommandLineArguments()
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(Utf8FromWide(arguments[i]));
    LocalFree(arguments);
    return result;
}

// The program file's name, without its folder.
SystemString ProgramFileName()
{
    std::wstring path(32768, L'\0');
    // Cut to the length the call returns; a failure returns 0 and so gives an empty name. For
    // "C:\Apps\pad.exe" the last slash is at 7, leaving "pad.exe".
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    const std::size_t slash = path.find_last_of(L"\\/");
    return Utf8FromWide(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

} // namespace

TApplication* const Application = &applicationObject;

struct TApplication::SystemSide
{
    bool initialized = false;
};

TApplication::TApplication() : TComponent(nullptr), system_(std::make_unique<SystemSide>()) {}

TApplication::~TApplication()
{
    DestroyComponents();
}

void TApplication::Initialize()
{
    title_ = ApplicationTitle(ProgramFileName());
    if (system_->initialized)
        return;
    system_->initialized = true;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    startFile_ = StartFileName(CommandLineArguments());
}

int TApplication::Run()
{
    int status = 1;
    if (!failed_ && mainForm_) {
        mainForm_->Show();
        if (!startFile_.empty())
            Dispatch([this] {
                if (mainForm_)
                    OpenStartFile(*mainForm_, startFile_);
            });
        // The dialog keys (Tab, Return, Space, mnemonics) as the form's controls are
        // ordered; the loop ends when the main form closes.
        MSG message;
        // Not a plain truth value: 0 is WM_QUIT, -1 an error, which would otherwise pass for a
        // message.
        BOOL got;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
            if (got == -1)
                break;
            HWND form = mainForm_ ? WindowOf(mainForm_) : nullptr;
            // A true result means the message has been dispatched already; going on would handle
            // it twice.
            if (form && IsDialogMessageW(form, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // WM_QUIT carries the code given to PostQuitMessage in wParam.
        status = got == 0 ? static_cast<int>(message.wParam) : 1;
    }
    Finalize();
    return status;
}

void TApplication::Finalize()
{
    DestroyComponents();
    mainForm_ = nullptr;
}

void TApplication::ShowException(const std::exception& error)
{
    const std::wstring text = WideFromUtf8(ErrorBoxText(error.what()));
    const std::wstring caption = WideFromUtf8(title_);
    HWND owner = GetActiveWindow();
    // With no active window on this thread, a visible main form owns the box; a hidden one leaves
    // it without an owner.
    if (!owner && mainForm_ && IsWindowVisible(WindowOf(mainForm_)))
        owner = WindowOf(mainForm_);
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}
