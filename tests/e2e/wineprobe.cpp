// A look at the program's windows from outside, for the end-to-end test under wine: what
// a Windows user sees (top-level windows, their controls, texts, places and the focus),
// read from the system as another program, and a file held open for writing.
//
//   wineprobe list TITLE      each visible top-level window of that title, then its
//                             controls and theirs, one line each (tab-separated, UTF-8)
//   wineprobe hold FILE MARK  holds FILE open for writing (others may read and write)
//                             for as long as the file MARK exists
//   wineprobe edit TITLE [STEP...]
//                             asks the edit control (the memo) of the window TITLE what a
//                             screen reader asks of one, after the steps sent to it (setsel
//                             A B, replacesel TEXT, settext TEXT, undo, setmodify 0|1,
//                             setreadonly 0|1); one answer a line
//   wineprobe uia TITLE       asks the memo of the window TITLE through UI Automation's
//                             client, as a screen reader does: its properties, its Value
//                             and Text patterns; one answer a line, "none" and the error for
//                             one refused
//   wineprobe stored PROGRAM  the form the program is built from (its resource TFORM1),
//                             as storedform.h prints it
#include <windows.h>

#include <oleacc.h>

#include "storedform.h"
#include "uiaclient.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <type_traits>
#include <utility>

namespace {

std::string Utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// A text on one line: line breaks shown as \r and \n.
std::string Escaped(const std::wstring& text)
{
    std::string out;
    for (char ch : Utf8(text))
        out += ch == '\r'   ? std::string("\\r")
               : ch == '\n' ? std::string("\\n")
                            : std::string(1, ch);
    return out;
}

// The window's text, asked across processes; line breaks shown as \r and \n.
std::string Text(HWND window)
{
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(copied);
    return Escaped(text);
}

std::string ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 255);
    return Utf8(name);
}

struct Search
{
    std::wstring title;
    HWND focus = nullptr;
    HWND parent = nullptr;
};

void PrintWindow(const char* kind, HWND window, HWND focus, POINT origin)
{
    RECT rect;
    GetWindowRect(window, &rect);
    std::printf("%s\t%s\t%s\t%ld %ld %ld %ld\t%s%s\n", kind, ClassOf(window).c_str(),
                Text(window).c_str(), rect.left - origin.x, rect.top - origin.y,
                rect.right - rect.left, rect.bottom - rect.top,
                IsWindowVisible(window) ? "visible" : "hidden", window == focus ? " focused" : "");
}

BOOL CALLBACK EachChild(HWND child, LPARAM data)
{
    // The window's own controls, then those inside them (a dialog's name box in its combo).
    const auto* search = reinterpret_cast<const Search*>(data);
    POINT origin{0, 0};
    ClientToScreen(search->parent, &origin);
    PrintWindow(GetParent(child) == search->parent ? "control" : "inner", child, search->focus,
                origin);
    return TRUE;
}

BOOL CALLBACK EachTopLevel(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t title[512] = {};
    GetWindowTextW(window, title, 511);
    if (!IsWindowVisible(window) || search->title != title)
        return TRUE;
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    search->focus = thread.hwndFocus;
    search->parent = window;
    PrintWindow("window", window, nullptr, POINT{0, 0});
    POINT client{0, 0};
    ClientToScreen(window, &client);
    RECT area;
    GetClientRect(window, &area);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    std::printf("client\t%ld %ld %ld %ld\t%s%s\n", client.x, client.y, area.right, area.bottom,
                style & WS_HSCROLL ? "hscroll " : "", style & WS_VSCROLL ? "vscroll" : "");
    EnumChildWindows(window, EachChild, data);
    return TRUE;
}

// The window's control of the memo's class (an edit control's messages are asked of it).
HWND MemoOf(const std::wstring& title)
{
    HWND form = FindWindowW(nullptr, title.c_str());
    return form ? FindWindowExW(form, nullptr, L"TMemo", nullptr) : nullptr;
}

LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
}

bool Step(HWND memo, wchar_t** args, int& at, int argc)
{
    const std::wstring step = args[at++];
    const auto number = [&] { return at < argc ? std::wcstol(args[at++], nullptr, 10) : 0; };
    if (step == L"setsel") {
        const long from = number(), to = number();
        Ask(memo, EM_SETSEL, static_cast<WPARAM>(from), to);
    } else if (step == L"replacesel" && at < argc) {
        Ask(memo, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(args[at++]));
    } else if (step == L"settext" && at < argc) {
        Ask(memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args[at++]));
    } else if (step == L"undo") {
        std::printf("undo\t%ld\n", static_cast<long>(Ask(memo, EM_UNDO, 0, 0)));
    } else if (step == L"setmodify") {
        Ask(memo, EM_SETMODIFY, static_cast<WPARAM>(number()), 0);
    } else if (step == L"setreadonly") {
        std::printf("setreadonly\t%ld\n",
                    static_cast<long>(Ask(memo, EM_SETREADONLY, static_cast<WPARAM>(number()), 0)));
    } else {
        return false;
    }
    return true;
}

// What a screen reader gets through MSAA: role, name, value and states of the memo's object.
void DescribeAccessible(HWND memo)
{
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    IAccessible* object = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(memo, static_cast<DWORD>(OBJID_CLIENT),
                                             __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&object)))) {
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        VARIANT role{}, state{};
        BSTR name = nullptr, value = nullptr;
        object->get_accRole(self, &role);
        object->get_accState(self, &state);
        object->get_accName(self, &name);
        object->get_accValue(self, &value);
        const auto text = [](BSTR s) {
            return Escaped(s ? std::wstring(s, SysStringLen(s)) : L"");
        };
        std::printf("accessible role\t%ld\naccessible state\t0x%lx\naccessible name\t%s\n"
                    "accessible value\t%s\n",
                    role.vt == VT_I4 ? role.lVal : -1L,
                    state.vt == VT_I4 ? static_cast<unsigned long>(state.lVal) : 0ul,
                    text(name).c_str(), text(value).c_str());
        SysFreeString(name);
        SysFreeString(value);
        object->Release();
    } else {
        std::printf("accessible role\tnone\n");
    }
    if (com)
        CoUninitialize();
}

// What an edit control tells: its text, selection, marks and rows as shown.
void Describe(HWND memo)
{
    std::printf("text\t%s\n", Text(memo).c_str());
    DWORD from = 0, to = 0;
    const LRESULT both =
        Ask(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    std::printf("sel\t%lu %lu\t%ld %ld\n", from, to, static_cast<long>(LOWORD(both)),
                static_cast<long>(HIWORD(both)));
    std::printf("modify\t%ld\ncanundo\t%ld\n", static_cast<long>(Ask(memo, EM_GETMODIFY, 0, 0)),
                static_cast<long>(Ask(memo, EM_CANUNDO, 0, 0)));
    std::printf("readonly\t%d\n", (GetWindowLongW(memo, GWL_STYLE) & ES_READONLY) != 0);
    const auto lines = static_cast<int>(Ask(memo, EM_GETLINECOUNT, 0, 0));
    std::printf("lines\t%d\tcaret line %ld\n", lines,
                static_cast<long>(Ask(memo, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)));
    for (int line = 0; line < lines; ++line) {
        const LRESULT index = Ask(memo, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
        const LRESULT length = Ask(memo, EM_LINELENGTH, static_cast<WPARAM>(index), 0);
        wchar_t buffer[512] = {};
        buffer[0] = 511;
        const LRESULT copied =
            Ask(memo, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer));
        std::printf("line\t%d\t%ld\t%ld\t%ld\t%s\n", line, static_cast<long>(index),
                    static_cast<long>(length),
                    static_cast<long>(Ask(memo, EM_LINEFROMCHAR, static_cast<WPARAM>(index), 0)),
                    Utf8(std::wstring(buffer, static_cast<std::size_t>(copied))).c_str());
    }
    std::printf("past\t%ld\n", static_cast<long>(Ask(memo, EM_LINEINDEX, lines, 0)));
    DescribeAccessible(memo);
}

std::string TextOf(BSTR text)
{
    return Escaped(text ? std::wstring(text, SysStringLen(text)) : L"");
}

// A property's value as one field: a number, 0/1, the text, or its kind.
std::string Shown(const VARIANT& value)
{
    switch (value.vt) {
    case VT_I4:
        return std::to_string(value.lVal);
    case VT_BOOL:
        return value.boolVal ? "1" : "0";
    case VT_BSTR:
        return TextOf(value.bstrVal);
    case VT_EMPTY:
        return "empty";
    default:
        return "vt " + std::to_string(value.vt);
    }
}

void Refused(const char* what, HRESULT result)
{
    std::printf("%s\tnone 0x%08lx\n", what, static_cast<unsigned long>(result));
}

// The text of a range of the Text pattern.
void PrintRange(const char* what, uia::IUIAutomationTextRange* range)
{
    BSTR text = nullptr;
    const HRESULT result = range->GetText(-1, &text);
    if (SUCCEEDED(result))
        std::printf("%s\t%s\n", what, TextOf(text).c_str());
    else
        Refused(what, result);
    SysFreeString(text);
}

// A pattern's interface, asked as a client has it asked: where the client has no
// GetCurrentPatternAs, through GetCurrentPattern.
HRESULT PatternOf(uia::IUIAutomationElement& element, uia::PatternId pattern, REFIID id, void** out)
{
    HRESULT result = element.GetCurrentPatternAs(pattern, id, out);
    if (result != E_NOTIMPL)
        return result;
    uia::Ref<IUnknown> found;
    result = element.GetCurrentPattern(pattern, found.Out());
    return SUCCEEDED(result) && found.Get() ? found->QueryInterface(id, out) : result;
}

void DescribeTextPattern(uia::IUIAutomationElement& element)
{
    uia::Ref<uia::IUIAutomationTextPattern> text;
    HRESULT result =
        PatternOf(element, uia::TextPatternId, uia::IID_AutomationTextPattern, text.OutVoid());
    if (FAILED(result) || !text.Get())
        return Refused("uia text pattern", result);
    std::printf("uia text pattern\tok\n");
    uia::Ref<uia::IUIAutomationTextRange> document;
    if (FAILED(result = text->get_DocumentRange(document.Out())) || !document.Get())
        return Refused("uia document", result);
    PrintRange("uia document", document.Get());
    uia::Ref<uia::IUIAutomationTextRangeArray> selection;
    uia::Ref<uia::IUIAutomationTextRange> selected;
    if (FAILED(result = text->GetSelection(selection.Out())) || !selection.Get() ||
        FAILED(result = selection->GetElement(0, selected.Out())) || !selected.Get())
        Refused("uia selection", result);
    else
        PrintRange("uia selection", selected.Get());
    // The first word, then the one after it; the first row, then the next.
    uia::Ref<uia::IUIAutomationTextRange> range;
    if (FAILED(result = document->Clone(range.Out())) || !range.Get())
        return Refused("uia word", result);
    int moved = 0;
    range->ExpandToEnclosingUnit(uia::TextUnitWord);
    PrintRange("uia word", range.Get());
    range->Move(uia::TextUnitWord, 1, &moved);
    PrintRange("uia next word", range.Get());
    range->ExpandToEnclosingUnit(uia::TextUnitLine);
    PrintRange("uia line", range.Get());
    range->Move(uia::TextUnitLine, 1, &moved);
    PrintRange("uia next line", range.Get());
}

void DescribeValuePattern(uia::IUIAutomationElement& element)
{
    uia::Ref<uia::IUIAutomationValuePattern> value;
    HRESULT result =
        PatternOf(element, uia::ValuePatternId, uia::IID_AutomationValuePattern, value.OutVoid());
    if (FAILED(result) || !value.Get())
        return Refused("uia value pattern", result);
    BSTR text = nullptr;
    BOOL readOnly = FALSE;
    value->get_CurrentValue(&text);
    value->get_CurrentIsReadOnly(&readOnly);
    std::printf("uia value pattern\t%s\nuia value pattern read-only\t%d\n", TextOf(text).c_str(),
                readOnly);
    SysFreeString(text);
}

// The client's flat functions, where its COM objects are not to be had (wine 8 neither
// registers nor makes them): the element of a window and its properties, no patterns.
struct Nodes
{
    using Node = void*;
    HMODULE core = LoadLibraryW(L"uiautomationcore.dll");
    HRESULT(WINAPI* fromHandle)(HWND, Node*) = nullptr;
    HRESULT(WINAPI* property)(Node, uia::PropertyId, VARIANT*) = nullptr;
    BOOL(WINAPI* release)(Node) = nullptr;
    Node node = nullptr;

    Nodes()
    {
        const auto load = [this](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                reinterpret_cast<void*>(core ? GetProcAddress(core, name) : nullptr));
        };
        load(fromHandle, "UiaNodeFromHandle");
        load(property, "UiaGetPropertyValue");
        load(release, "UiaNodeRelease");
    }
    Nodes(const Nodes&) = delete;
    Nodes& operator=(const Nodes&) = delete;
    ~Nodes()
    {
        if (node)
            release(node);
    }
};

// What a screen reader gets through UI Automation's client: the memo's element, its
// properties, its Value and Text patterns.
void DescribeAutomation(HWND memo)
{
    uia::Ref<uia::IUIAutomation> automation;
    uia::Ref<uia::IUIAutomationElement> element;
    Nodes nodes;
    HRESULT result = CoCreateInstance(uia::CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                      uia::IID_Automation, automation.OutVoid());
    if (SUCCEEDED(result)) {
        std::printf("uia client\tIUIAutomation\n");
        result = automation->ElementFromHandle(memo, element.Out());
    } else {
        std::printf("uia client\tUiaNodeFromHandle (no IUIAutomation: 0x%08lx)\n",
                    static_cast<unsigned long>(result));
        result = nodes.fromHandle && nodes.property && nodes.release
                     ? nodes.fromHandle(memo, &nodes.node)
                     : E_NOTIMPL;
    }
    if (FAILED(result) || (!element.Get() && !nodes.node))
        return Refused("uia element", result);
    std::printf("uia element\tok\n");
    const std::pair<const char*, uia::PropertyId> properties[] = {
        {"uia control type", uia::ControlTypePropertyId},
        {"uia name", uia::NamePropertyId},
        {"uia keyboard focusable", uia::IsKeyboardFocusablePropertyId},
        {"uia keyboard focus", uia::HasKeyboardFocusPropertyId},
        {"uia password", uia::IsPasswordPropertyId},
        {"uia value available", uia::IsValuePatternAvailablePropertyId},
        {"uia text available", uia::IsTextPatternAvailablePropertyId},
        {"uia value", uia::ValueValuePropertyId},
        {"uia read-only", uia::ValueIsReadOnlyPropertyId}};
    for (const auto& [what, property] : properties) {
        VARIANT value{};
        // (Asked without the defaults, which wine's client does not make: an element's own
        // properties are the same either way.)
        result = element.Get() ? element->GetCurrentPropertyValueEx(property, TRUE, &value)
                               : nodes.property(nodes.node, property, &value);
        if (FAILED(result))
            Refused(what, result);
        else
            std::printf("%s\t%s\n", what, Shown(value).c_str());
        VariantClear(&value);
    }
    if (!element.Get())
        return; // the flat functions for patterns are wine 8's stubs, which end the program
    DescribeValuePattern(*element.Get());
    DescribeTextPattern(*element.Get());
}

// The form the program is built from, its resource TFORM1.
int PrintStored(const wchar_t* program)
{
    HMODULE module =
        LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HRSRC found = module ? FindResourceW(module, L"TFORM1", MAKEINTRESOURCEW(10)) // RT_RCDATA
                         : nullptr;
    if (found == nullptr)
        return 2;
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    PrintStoredForm(std::string_view(data, SizeofResource(module, found)));
    FreeLibrary(module);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Places in the screen's pixels, as the program (aware of each monitor's dpi) has them:
    // to a program unaware of dpi, wine from 9 on shows them scaled to 96 dpi, as Windows does.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (argc == 3 && std::wstring(argv[1]) == L"list") {
        Search search{argv[2]};
        EnumWindows(EachTopLevel, reinterpret_cast<LPARAM>(&search));
        return 0;
    }
    if (argc == 4 && std::wstring(argv[1]) == L"hold") {
        HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 2;
        std::printf("held\n");
        std::fflush(stdout);
        while (GetFileAttributesW(argv[3]) != INVALID_FILE_ATTRIBUTES)
            Sleep(100);
        CloseHandle(file);
        std::printf("released\n");
        return 0;
    }
    if (argc >= 3 && std::wstring(argv[1]) == L"edit") {
        HWND memo = MemoOf(argv[2]);
        if (!memo)
            return 2;
        for (int at = 3; at < argc;)
            if (!Step(memo, argv, at, argc))
                return 2;
        Describe(memo);
        return 0;
    }
    if (argc == 3 && std::wstring(argv[1]) == L"uia") {
        HWND memo = MemoOf(argv[2]);
        if (!memo)
            return 2;
        const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        DescribeAutomation(memo);
        if (com)
            CoUninitialize();
        return 0;
    }
    if (argc == 3 && std::wstring(argv[1]) == L"stored")
        return PrintStored(argv[2]);
    std::fprintf(stderr, "usage: wineprobe list TITLE | hold FILE WHILE-THIS-EXISTS | edit TITLE "
                         "[STEP...] | uia TITLE | stored PROGRAM\n");
    return 2;
}
