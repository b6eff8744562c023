#pragma once

// The few UI Automation interfaces, identifiers and functions the memo's provider and its
// test use, declared here in their documented order: mingw-w64's headers (Debian 12) have
// none of the provider's patterns and no import library for uiautomationcore.dll, and newer
// ones declare them at global scope, hence a namespace of our own and no system header.
// The functions are looked up in uiautomationcore.dll when first needed.

#include <windows.h>

#include <oaidl.h>

namespace uia {

using PropertyId = int;
using PatternId = int;
using EventId = int;

constexpr LPARAM RootObjectId = -25; // WM_GETOBJECT's object for UI Automation

constexpr int ProviderOptionsServerSide = 0x2;
constexpr int ProviderOptionsUseComThreading = 0x20;

constexpr PatternId ValuePatternId = 10002;
constexpr PatternId TextPatternId = 10014;

constexpr PropertyId ControlTypePropertyId = 30003;
constexpr PropertyId NamePropertyId = 30005;
constexpr PropertyId HasKeyboardFocusPropertyId = 30008;
constexpr PropertyId IsKeyboardFocusablePropertyId = 30009;
constexpr PropertyId IsEnabledPropertyId = 30010;
constexpr PropertyId IsPasswordPropertyId = 30019;
constexpr PropertyId IsTextPatternAvailablePropertyId = 30040;
constexpr PropertyId IsValuePatternAvailablePropertyId = 30043;
constexpr PropertyId ValueValuePropertyId = 30045;
constexpr PropertyId ValueIsReadOnlyPropertyId = 30046;

constexpr int EditControlTypeId = 50004;

constexpr EventId TextSelectionChangedEventId = 20014;
constexpr EventId TextChangedEventId = 20015;

constexpr HRESULT ElementNotEnabled = static_cast<HRESULT>(0x80040200);
constexpr HRESULT ElementNotAvailable = static_cast<HRESULT>(0x80040201);
constexpr HRESULT InvalidOperation = static_cast<HRESULT>(0x80131509);

enum TextUnit
{
    TextUnitCharacter = 0,
    TextUnitFormat = 1,
    TextUnitWord = 2,
    TextUnitLine = 3,
    TextUnitParagraph = 4,
    TextUnitPage = 5,
    TextUnitDocument = 6
};

enum Endpoint
{
    EndpointStart = 0,
    EndpointEnd = 1
};

constexpr int SupportedTextSelectionSingle = 1;

// A point on the screen, as the Text pattern takes one.
struct Point
{
    double x;
    double y;
};

constexpr GUID IID_RawElementProviderSimple = {
    0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};
constexpr GUID IID_ValueProvider = {
    0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
constexpr GUID IID_TextProvider = {
    0x3589c92c, 0x63f3, 0x4367, {0x99, 0xbb, 0xad, 0xa6, 0x53, 0xb7, 0x7c, 0xf2}};
constexpr GUID IID_TextRangeProvider = {
    0x5347ad7b, 0xc355, 0x46f8, {0xaf, 0xf5, 0x90, 0x90, 0x33, 0x58, 0x2f, 0x63}};

struct IRawElementProviderSimple : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE get_ProviderOptions(int* options) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPatternProvider(PatternId pattern, IUnknown** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropertyValue(PropertyId property, VARIANT* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_HostRawElementProvider(IRawElementProviderSimple** out) = 0;
};

struct IValueProvider : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) = 0;
};

struct ITextRangeProvider : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(int endpoint, ITextRangeProvider* target,
                                                       int targetEndpoint, int* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int unit) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAttribute(int attribute, VARIANT value, BOOL backward,
                                                    ITextRangeProvider** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignoreCase,
                                               ITextRangeProvider** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(int attribute, VARIANT* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE Move(int unit, int count, int* moved) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(int endpoint, int unit, int count,
                                                         int* moved) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByRange(int endpoint, ITextRangeProvider* target,
                                                          int targetEndpoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL alignToTop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** out) = 0;
};

struct ITextProvider : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple* child,
                                                     ITextRangeProvider** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(Point point, ITextRangeProvider** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(int* out) = 0;
};

// A COM reference, released with its holder.
template <class T> class Ref
{
public:
    Ref() = default;
    explicit Ref(T* object) : object_(object) {} // takes the reference given
    Ref(Ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Reset(); }
    T* operator->() const { return object_; }
    T* Get() const { return object_; }
    // Where a call puts the reference it gives (the one held let go first).
    T** Out()
    {
        Reset();
        return &object_;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }

private:
    void Reset()
    {
        if (object_)
            object_->Release();
        object_ = nullptr;
    }
    T* object_ = nullptr;
};

// What the provider calls in uiautomationcore.dll; each null where the system lacks it (the
// program runs without UI Automation then). Looked up once and kept: the library stays loaded
// for as long as the program runs, as its objects may be released from within it.
struct Functions
{
    LRESULT(WINAPI* ReturnRawElementProvider)
    (HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* HostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* RaiseAutomationEvent)(IRawElementProviderSimple*, EventId) = nullptr;
    HRESULT(WINAPI* DisconnectProvider)(IRawElementProviderSimple*) = nullptr;
    BOOL(WINAPI* ClientsAreListening)() = nullptr;
    HRESULT(WINAPI* GetReservedNotSupportedValue)(IUnknown**) = nullptr;
};
const Functions& Core();

} // namespace uia
