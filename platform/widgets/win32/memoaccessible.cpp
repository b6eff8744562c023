/*
 * Gives screen readers and other accessibility clients a view of the memo's window as one text
 * element. A wrapper object holds the system's standard accessible object for the window's client
 * area. It answers for role, name, value, state and children itself, and passes the other
 * questions on. Its answers are read from the live memo window at each call, so nothing is cached
 * between calls. The entry function at the end builds the wrapper and packs it into the message
 * result that carries it to the client.
 */
#include "memoaccessible.h"

#include "codepage.h"
#include "memowindow.h"

#include <oleacc.h>

#include <string>

namespace {

// A string for COM, from UTF-16.
BSTR Bstr(const std::u16string& text)
{
    // The length is passed, so a null character inside the text does not cut it short. The cast
    // holds because OLECHAR is a 16-bit unit on Windows, like char16_t. Whoever receives the
    // string frees it.
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
}

// The memo has no child elements, so its own answers are for CHILDID_SELF alone; the methods hand
// another id to the standard object.
bool IsSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// Lives by its COM reference count, not by the memo's lifetime: a client may still hold it after
// the window is destroyed.
class MemoAccessible final : public IAccessible
{
public:
    // Takes over the caller's reference to the standard object without adding one; the destructor
    // gives it back.
    MemoAccessible(HWND window, IAccessible* standard) : window_(window), standard_(standard) {}
    ~MemoAccessible() { standard_->Release(); }
    MemoAccessible(const MemoAccessible&) = delete;
    MemoAccessible& operator=(const MemoAccessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // One pointer serves the three ids, as IAccessible derives from IDispatch and that from
        // IUnknown in a single line.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The decremented value is kept in a local because the member is gone after the delete.
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch, as the system's object has it.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override
    {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* error) override
    {
        return standard_->Invoke(id, iid, locale, flags, params, result, exception, error);
    }

    // IAccessible: the memo's own answers.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!IsSelf(child))
            return standard_->get_accRole(child, role);
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_TEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        MemoWindow* memo = Memo();
        if (!IsSelf(child) || !memo)
            return standard_->get_accName(child, name);
        const std::wstring label = memo->Label();
        *name = label.empty() ? nullptr
                              : SysAllocStringLen(label.data(), static_cast<UINT>(label.size()));
        // S_FALSE with a null string is COM's way to say that there is no name, as opposed to a
        // failure.
        return label.empty() ? S_FALSE : S_OK;
    }
    // Copies and converts the whole text on each call, so the cost grows with the memo's size.
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        MemoWindow* memo = Memo();
        if (!IsSelf(child) || !memo)
            return standard_->get_accValue(child, value);
        *value = Bstr(AnsiToUtf16(memo->Controller().Store().Text()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        MemoWindow* memo = Memo();
        if (!IsSelf(child) || !memo)
            return standard_->put_accValue(child, value);
        if (memo->ReadOnly())
            return E_ACCESSDENIED;
        // The new text goes in as a window message, so the window's own procedure handles it. A
        // null BSTR stands for an empty string, hence the L"" in its place.
        SendMessageW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value ? value : L""));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        MemoWindow* memo = Memo();
        if (!IsSelf(child) || !memo)
            return standard_->get_accState(child, state);
        // The states are bits joined together: a visible, enabled, read-only memo with the focus
        // gives 0x100000 + 0x4 + 0x40 = 0x100044.
        LONG states = STATE_SYSTEM_FOCUSABLE;
        if (GetFocus() == window_)
            states |= STATE_SYSTEM_FOCUSED;
        if (memo->ReadOnly())
            states |= STATE_SYSTEM_READONLY;
        // IsWindowVisible looks at the parents too, so a memo on a hidden form counts as
        // invisible.
        if (!IsWindowVisible(window_))
            states |= STATE_SYSTEM_INVISIBLE;
        if (!IsWindowEnabled(window_))
            states |= STATE_SYSTEM_UNAVAILABLE;
        state->vt = VT_I4;
        state->lVal = states;
        return S_OK;
    }

    // IAccessible: the system's object answers for the window.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override
    {
        *child = nullptr;
        // With a child count of zero no id can name a child; the out pointer is still cleared for
        // the caller.
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override
    {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override
    {
        return standard_->get_accHelp(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override
    {
        return standard_->get_accKeyboardShortcut(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override
    {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override
    {
        // The standard object was made for OBJID_CLIENT, so this is the client area's rectangle,
        // in screen coordinates.
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override
    {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return standard_->put_accName(child, name);
    }

private:
    // Looked up anew at each call from the window's extra bytes, since the window may have gone
    // meanwhile. Null then sends the callers to the standard object.
    MemoWindow* Memo() const
    {
        return IsWindow(window_) ? reinterpret_cast<MemoWindow*>(GetWindowLongPtrW(window_, 0))
                                 : nullptr;
    }

    HWND window_;
    IAccessible* standard_;
    // Starts at one, the creator's own reference, which MemoAccessibleObject drops when it is
    // done.
    LONG references_ = 1;
};

} // namespace

LRESULT MemoAccessibleObject(HWND memo, WPARAM flags)
{
    void* standard = nullptr;
    // Zero tells the asking side that no object is given here.
    if (FAILED(CreateStdAccessibleObject(memo, OBJID_CLIENT, __uuidof(IAccessible), &standard)))
        return 0;
    auto* accessible = new MemoAccessible(memo, static_cast<IAccessible*>(standard));
    // The count goes from 1 to at least 2 here when it succeeds, and the Release below leaves the
    // client's share. On failure that Release brings it to 0, which frees the wrapper and the
    // standard object with it, and the error code is returned as the result.
    const LRESULT result = LresultFromObject(__uuidof(IAccessible), flags, accessible);
    accessible->Release(); // the result holds its own reference
    return result;
}
