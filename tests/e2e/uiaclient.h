/*
 * Describes to the compiler the COM tables through which the probe reads the memo as a screen
 * reader would. IUIAutomation turns a window handle into an element; the element gives property
 * values and, by pattern id, the Value and Text pattern objects. The Text pattern gives ranges,
 * either directly or in an array, and the text is read from those. The structs hold no code: the
 * system's objects implement them.
 */
#pragma once

// The UI Automation client's interfaces the probe calls, in their documented order (as far
// as the last method called; the rest of each table is never reached). mingw-w64's headers
// on Debian 12 have none of them.

#include "uiainterfaces.h"

namespace uia {

constexpr GUID CLSID_CUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
// An id and its struct must stay paired: the object comes back through a void pointer, so a
// mismatch compiles and then calls the wrong functions.
constexpr GUID IID_Automation = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
constexpr GUID IID_AutomationValuePattern = {
    0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};
constexpr GUID IID_AutomationTextPattern = {
    0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};

// Named ahead because the interfaces below take pointers to these two before their definitions.
struct IUIAutomationElement;
struct IUIAutomationTextRange;

struct IUIAutomation : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE CompareElements(IUIAutomationElement*, IUIAutomationElement*,
                                                      BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY*, SAFEARRAY*, BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElement(IUIAutomationElement**) = 0;
    // A call goes by position: after IUnknown's three entries (0 to 2) and the three methods
    // above, this is entry 6. Removing an uncalled method would shift it.
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND window,
                                                        IUIAutomationElement** out) = 0;
};

struct IUIAutomationElement : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirst(int, IUnknown*, IUIAutomationElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAll(int, IUnknown*, IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int, IUnknown*, IUnknown*,
                                                          IUIAutomationElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int, IUnknown*, IUnknown*, IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(IUnknown*, IUIAutomationElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(PropertyId property,
                                                              VARIANT* out) = 0;
    // TRUE for the BOOL asks for no default value where the element has none of its own. The
    // caller clears the VARIANT.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(PropertyId, BOOL, VARIANT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(PropertyId, VARIANT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(PropertyId, BOOL, VARIANT*) = 0;
    // Asks for the wanted interface in one call; PatternOf falls back to GetCurrentPattern when
    // this answers E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(PatternId, REFIID, void**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs(PatternId, REFIID, void**) = 0;
    // Gives a plain IUnknown, which still has to be queried for the pattern's interface. It may
    // succeed with a null pointer, so callers test both.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(PatternId pattern, IUnknown** out) = 0;
};

struct IUIAutomationValuePattern : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetValue(BSTR value) = 0;
    // The caller owns the string and frees it with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsReadOnly(BOOL* out) = 0;
};

struct IUIAutomationTextRangeArray : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE get_Length(int* out) = 0;
    // Indexes start at 0; the probe reads just the first range of the selection.
    virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationTextRange** out) = 0;
};

struct IUIAutomationTextPattern : IUnknown
{
    // Takes whole pixels in a POINT, unlike the provider's method of this name, which takes
    // doubles.
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(POINT, IUIAutomationTextRange**) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IUIAutomationElement*,
                                                     IUIAutomationTextRange**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection(IUIAutomationTextRangeArray** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(IUIAutomationTextRangeArray** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(IUIAutomationTextRange** out) = 0;
};

// Follows the order of ITextRangeProvider up to Move, but with the client's own types.
struct IUIAutomationTextRange : IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Clone(IUIAutomationTextRange** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compare(IUIAutomationTextRange*, BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(int, IUIAutomationTextRange*, int, int*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int unit) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAttribute(int, VARIANT, BOOL,
                                                    IUIAutomationTextRange**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindText(BSTR, BOOL, BOOL, IUIAutomationTextRange**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(int, VARIANT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IUIAutomationElement**) = 0;
    // A maxLength of -1 sets no limit.
    virtual HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* out) = 0;
    // `moved` receives the units really moved, fewer than `count` when the text ends first.
    virtual HRESULT STDMETHODCALLTYPE Move(int unit, int count, int* moved) = 0;
};

} // namespace uia
