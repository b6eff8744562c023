// The baseline of the Windows open: a bare multi-line EDIT control of the memo's size and
// styles, in a plain window, given the file's text (read and made UTF-16 beforehand,
// untimed) with SetWindowTextW, then its pending events. Prints "<characters>
// <milliseconds>" per file, as open_file does.
#include "pendingevents.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <windows.h>

namespace {

std::wstring ReadAsCp1251(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::wstring text(bytes.size(), L'\0');
    const int length = ::MultiByteToWideChar(1251, 0, bytes.data(), static_cast<int>(bytes.size()),
                                             text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"baseline", WS_OVERLAPPEDWINDOW, 192, 114,
                                          513, 403, nullptr, nullptr, nullptr, nullptr);
    const HWND edit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE |
                                            ES_AUTOVSCROLL | ES_WANTRETURN,
                                        8, 112, 321, 97, window, nullptr, nullptr, nullptr);
    ::SendMessageW(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    ::ShowWindow(window, SW_SHOW);
    ProcessPendingEvents();
    for (int i = 1; i < argc; ++i) {
        const std::wstring text = ReadAsCp1251(argv[i]);
        ::SetWindowTextW(edit, L"");
        ProcessPendingEvents();
        const auto start = std::chrono::steady_clock::now();
        ::SetWindowTextW(edit, text.c_str());
        ProcessPendingEvents();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("%d %.3f\n", ::GetWindowTextLengthW(edit), took.count());
        std::fflush(stdout);
    }
    std::_Exit(0);
}
