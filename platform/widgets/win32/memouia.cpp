/*
 * Answers UI Automation for the memo's window: MemoAutomation makes one MemoProvider on demand and
 * gives it to the system, and the provider hands out MemoTextRange objects for the selection, the
 * shown text, a point or the whole document. Work that needs the memo passes through
 * MemoProvider::Call, which runs it directly on the window's thread or queues it there and waits.
 * A range keeps two offsets, pulled back within the text before use, and Units finds the
 * boundaries these offsets move over. Clients may hold both kinds of object after the window is
 * gone: Disconnect clears the provider's memo pointer, and Call then fails.
 */
#include "memouia.h"

#include "codepage.h"
#include "memowindow.h"
#include "wordrules.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

namespace uia {

// The lookup runs once, on the first call from whichever thread, as a static's initialisation is
// guarded by the language. A function the system lacks is left null, so a caller has to test a
// pointer before using it.
const Functions& Core()
{
    static const Functions functions = [] {
        Functions found;
        // The library stays loaded for the life of the process, because the pointers kept in the
        // static would dangle if it were freed.
        HMODULE core = LoadLibraryW(L"uiautomationcore.dll");
        if (!core)
            return found;
        // The pointer type is taken from the field itself, so the field's declaration must match
        // the exported function; nothing checks this at compile time or at run time.
        const auto load = [core](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                reinterpret_cast<void*>(GetProcAddress(core, name)));
        };
        load(found.ReturnRawElementProvider, "UiaReturnRawElementProvider");
        load(found.HostProviderFromHwnd, "UiaHostProviderFromHwnd");
        load(found.RaiseAutomationEvent, "UiaRaiseAutomationEvent");
        load(found.DisconnectProvider, "UiaDisconnectProvider");
        load(found.ClientsAreListening, "UiaClientsAreListening");
        load(found.GetReservedNotSupportedValue, "UiaGetReservedNotSupportedValue");
        return found;
    }();
    return functions;
}

} // namespace uia

namespace {

using uia::ITextRangeProvider;

// Our own ranges know each other by this interface (a range of another provider has none).
constexpr GUID IID_MemoTextRange = {
    0x0c278755, 0x90b3, 0x4b5a, {0xa4, 0x06, 0x51, 0xa0, 0x7e, 0x21, 0x61, 0x15}};

// The caller owns the string. An empty text gives a BSTR of length zero and not null, so callers
// can take null to mean that memory ran out.
BSTR Bstr(std::string_view bytes)
{
    const std::u16string text = AnsiToUtf16(bytes);
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                             static_cast<UINT>(text.size()));
}

// A one-dimensional array for COM of the given objects (each gets a reference of its own).
SAFEARRAY* ArrayOf(IUnknown* const* objects, LONG count)
{
    // Without memory the array is null, the loop is skipped and the caller turns the null into
    // E_OUTOFMEMORY. With a count of 0 the objects are not read, so GetChildren may pass null for
    // them.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(count));
    for (LONG i = 0; array && i < count; ++i)
        SafeArrayPutElement(array, &i, objects[i]);
    return array;
}

// Where the units of the Text pattern start and end. A unit the memo lacks is the next larger
// one it has: Format is Word, Page is Document.
class Units
{
public:
    // A value that is none of the known units is kept as it is and reaches the default branches
    // below, which treat the whole text as one unit.
    Units(const MemoController& memo, int unit)
        : store_(memo.Store()), layout_(memo.Layout()),
          unit_(unit == uia::TextUnitFormat ? uia::TextUnitWord
                : unit == uia::TextUnitPage ? uia::TextUnitDocument
                                            : unit)
    {}

    // The start of the unit `pos` is in (the last one at the end of the text, unless an
    // empty one starts there).
    std::size_t StartOf(std::size_t pos) const
    {
        const std::size_t size = store_.Size();
        // The position may date from before a change to the text, so it is brought to a valid one
        // first.
        pos = FixPosition(store_, pos);
        switch (unit_) {
        case uia::TextUnitCharacter:
            // No character starts at the end of the text, so the end belongs to the last
            // character.
            return pos < size ? pos : PreviousChar(store_, pos);
        case uia::TextUnitWord:
            // A position is itself a word start if going one word back and one forward returns to
            // it. With words at 0, 3 and 6 in a text of size 8, 3 gives 0 and then 3, so it stays;
            // 4 gives 3 and then 6, so the answer is 3. The test against the size keeps the end,
            // 8, from passing as a start: it gives 6.
            if (pos == 0 || (pos < size && NextWord(store_, PreviousWord(store_, pos)) == pos))
                return pos;
            return PreviousWord(store_, pos);
        case uia::TextUnitLine:
            return layout_.RowStart(layout_.RowAt(pos));
        case uia::TextUnitParagraph:
            return layout_.LineSpan(pos).first;
        default:
            return 0;
        }
    }

    // The end of the unit that starts at `start`.
    std::size_t EndOf(std::size_t start) const
    {
        const std::size_t size = store_.Size();
        switch (unit_) {
        case uia::TextUnitCharacter:
            return NextChar(store_, start);
        case uia::TextUnitWord:
            return NextWord(store_, start);
        case uia::TextUnitLine: {
            // NextRow moves the row on when there is another one, so RowStart below is the start
            // of the following row. The last row ends with the text.
            TextLayout::Row row = layout_.RowAt(start);
            return layout_.NextRow(row) ? layout_.RowStart(row) : size;
        }
        case uia::TextUnitParagraph: {
            // The span stops before the line break. Stepping over the break makes it part of its
            // paragraph, so that a paragraph ends exactly where the next one starts.
            const std::size_t end = layout_.LineSpan(start).second;
            return end < size ? NextChar(store_, end) : size;
        }
        default:
            return size;
        }
    }

    // The next boundary of a unit after `pos`, or `pos` at the end.
    std::size_t Next(std::size_t pos) const
    {
        // From inside a unit this is the unit's own end: with words at 0, 3 and 6, both 3 and 4
        // lead to 6.
        return pos < store_.Size() ? EndOf(StartOf(pos)) : pos;
    }

    // The last boundary before `pos`, or `pos` at the start.
    std::size_t Previous(std::size_t pos) const
    {
        if (pos == 0)
            return 0;
        // Inside a unit the boundary before is the unit's own start; on a start it is the start of
        // the unit that holds the character before. With words at 0, 3 and 6, 4 leads to 3 and 3
        // leads to 0.
        const std::size_t start = StartOf(pos);
        return start < pos ? start : StartOf(PreviousChar(store_, pos));
    }

    // Whether a unit starts at the end of the text (an empty last row or line).
    bool UnitAtEnd() const { return StartOf(store_.Size()) == store_.Size(); }

private:
    // Held by reference, so a Units object must not outlive the piece of work on the window's
    // thread that made it.
    const TextStore& store_;
    const TextLayout& layout_;
    int unit_;
};

} // namespace

// The memo's element: its properties, its Value and Text patterns. It holds the memo only
// while the window lives.
class MemoProvider final : public uia::IRawElementProviderSimple,
                           public uia::IValueProvider,
                           public uia::ITextProvider
{
public:
    // The window must exist already: its handle and thread are read here once and stay constant,
    // so other threads can use them without a lock.
    explicit MemoProvider(MemoWindow& memo)
        : memo_(&memo), window_(memo.Window()),
          thread_(GetWindowThreadProcessId(memo.Window(), nullptr))
    {}
    MemoProvider(const MemoProvider&) = delete;
    MemoProvider& operator=(const MemoProvider&) = delete;

    // `work(memo)` on the window's thread; UIA_E_ELEMENTNOTAVAILABLE once the window is gone.
    template <class Work> HRESULT Call(Work&& work)
    {
        // The memo pointer is tested when the work runs and not when it is queued, because
        // Disconnect may come in between.
        const auto run = [this, &work] { return memo_ ? work(*memo_) : uia::ElementNotAvailable; };
        // Work from the window's own thread skips the queue, so it can run ahead of calls that
        // wait there.
        if (GetCurrentThreadId() == thread_)
            return run();
        // This answer stands if the message cannot be delivered, as when the window is already
        // destroyed.
        HRESULT result = uia::ElementNotAvailable;
        // The queue gets the address of this local object. That holds because SendMessageW returns
        // after the window has handled the message, and because the entry is removed below if it
        // was not run.
        std::function<void()> call = [&] { result = run(); };
        {
            // Held for the push alone: RunCalls takes the same mutex on the window's thread, so
            // keeping it across SendMessageW would block both threads for good.
            std::lock_guard lock(callsMutex_);
            calls_.push_back(&call);
        }
        // The message carries nothing: its handler runs what waits here, so that no other
        // program can make the window run anything by sending it.
        SendMessageW(window_, MemoAutomation::CallMessage, 0, 0);
        // If the message failed, the pointer is still queued and would dangle once this function
        // returns. After a normal run it is gone already and nothing is erased.
        std::lock_guard lock(callsMutex_);
        calls_.erase(std::remove(calls_.begin(), calls_.end(), &call), calls_.end());
        return result;
    }

    // On the window's thread.
    void RunCalls()
    {
        // One message empties the whole queue, so it may also serve other threads; their own
        // messages then find nothing left to do.
        for (;;) {
            std::function<void()>* call = nullptr;
            {
                // The lock ends before the call runs, so other threads can go on queueing, and
                // work that leads back into this function does not lock the mutex twice.
                std::lock_guard lock(callsMutex_);
                if (calls_.empty())
                    return;
                // Taken off before it runs, so that a nested RunCalls cannot run it a second time.
                call = calls_.front();
                calls_.pop_front();
            }
            (*call)();
        }
    }
    // Must be called on the window's thread, since memo_ is read there without a lock.
    void Disconnect() { memo_ = nullptr; }
    uia::IRawElementProviderSimple* Simple() { return this; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // Each of the three bases has its own IUnknown part, so a cast has to pick one. IUnknown
        // gets the same pointer at every request, as COM compares these to tell whether two
        // objects are one.
        if (iid == IID_IUnknown || iid == uia::IID_RawElementProviderSimple)
            *out = static_cast<uia::IRawElementProviderSimple*>(this);
        else if (iid == uia::IID_ValueProvider)
            *out = static_cast<uia::IValueProvider*>(this);
        else if (iid == uia::IID_TextProvider)
            *out = static_cast<uia::ITextProvider*>(this);
        else
            *out = nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local variable because the members are gone after the delete.
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(int* options) override
    {
        // The answer is constant and needs no memo, so it does not go through Call and still works
        // after the window is gone.
        if (!options)
            return E_POINTER;
        *options = uia::ProviderOptionsServerSide | uia::ProviderOptionsUseComThreading;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(uia::PatternId pattern, IUnknown** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return Call([&](MemoWindow&) {
            // For another pattern the pointer stays null and the call succeeds, which is how UI
            // Automation learns that a pattern is not supported.
            if (pattern == uia::ValuePatternId)
                *out = static_cast<uia::IValueProvider*>(this);
            else if (pattern == uia::TextPatternId)
                *out = static_cast<uia::ITextProvider*>(this);
            // The patterns are bases of this one object and share its count, so one AddRef serves
            // either of them.
            if (*out)
                AddRef();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(uia::PropertyId property, VARIANT* out) override
    {
        if (!out)
            return E_POINTER;
        // Done before Call, so that the caller has a valid empty VARIANT even when the window is
        // gone.
        VariantInit(out);
        return Call([&](MemoWindow& memo) {
            const auto flag = [out](bool on) {
                out->vt = VT_BOOL;
                out->boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
            };
            switch (property) {
            case uia::ControlTypePropertyId:
                out->vt = VT_I4;
                out->lVal = uia::EditControlTypeId;
                break;
            case uia::NamePropertyId: {
                // The label's text; never the window's, which is the whole text here.
                const std::wstring label = memo.Label();
                out->vt = VT_BSTR;
                out->bstrVal = SysAllocStringLen(label.data(), static_cast<UINT>(label.size()));
                break;
            }
            case uia::HasKeyboardFocusPropertyId:
                // GetFocus knows the focus of the calling thread only, so the answer depends on
                // Call having moved to the window's thread.
                flag(GetFocus() == memo.Window());
                break;
            case uia::IsKeyboardFocusablePropertyId:
            case uia::IsEnabledPropertyId:
                flag(IsWindowEnabled(memo.Window()) != FALSE);
                break;
            case uia::IsPasswordPropertyId:
                flag(false);
                break;
            case uia::IsValuePatternAvailablePropertyId:
            case uia::IsTextPatternAvailablePropertyId:
                flag(true);
                break;
            case uia::ValueValuePropertyId:
                out->vt = VT_BSTR;
                out->bstrVal = Bstr(memo.Controller().Store().Text());
                break;
            case uia::ValueIsReadOnlyPropertyId:
                flag(memo.ReadOnly());
                break;
            default:
                break; // VT_EMPTY: the window's own provider answers
            }
            // A string type with a null pointer means the allocation failed in one of the cases
            // above; an empty string is not null.
            return out->vt == VT_BSTR && !out->bstrVal ? E_OUTOFMEMORY : S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        const auto host = uia::Core().HostProviderFromHwnd;
        // Where the system lacks the function, the host stays null and the call still succeeds.
        return Call([&](MemoWindow& memo) { return host ? host(memo.Window(), out) : S_OK; });
    }

    // IValueProvider
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override
    {
        if (!value)
            return E_INVALIDARG;
        return Call([&](MemoWindow& memo) {
            // Checked here because the change below goes to the controller directly and not
            // through the window's own input.
            if (memo.ReadOnly() || !IsWindowEnabled(memo.Window()))
                return uia::ElementNotEnabled;
            // As the user's own change: one step to undo, the text modified.
            MemoController& controller = memo.Controller();
            // The cast holds because wchar_t has 16 bits on Windows, as char16_t has.
            controller.ReplaceText(0, controller.Store().Size(),
                                   reinterpret_cast<const char16_t*>(value));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return Call([&](MemoWindow& memo) {
            *out = Bstr(memo.Controller().Store().Text());
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override
    {
        if (!out)
            return E_POINTER;
        return Call([&](MemoWindow& memo) {
            *out = memo.ReadOnly();
            return S_OK;
        });
    }

    // ITextProvider
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) override;
    HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** out) override;
    HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple* child,
                                             ITextRangeProvider** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return child ? S_OK : E_INVALIDARG; // the memo has no elements inside
    }
    HRESULT STDMETHODCALLTYPE RangeFromPoint(uia::Point point, ITextRangeProvider** out) override;
    HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** out) override;
    HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(int* out) override
    {
        if (!out)
            return E_POINTER;
        *out = uia::SupportedTextSelectionSingle;
        return S_OK;
    }

private:
    // Private, so that Release is the one way to end the object and it cannot be put on the stack.
    ~MemoProvider() = default;
    // The new range comes with one reference, which belongs to the caller. Its definition stands
    // below MemoTextRange, which must be complete there.
    ITextRangeProvider* NewRange(std::size_t start, std::size_t end);

    MemoWindow* memo_; // on the window's thread only
    const HWND window_;
    const DWORD thread_;
    // Starts at 1 for the creator, whose reference MemoAutomation's unique_ptr takes over.
    LONG references_ = 1;
    std::mutex callsMutex_;
    // Guarded by callsMutex_. The pointers are not owned: each points into the stack of a thread
    // waiting in Call.
    std::deque<std::function<void()>*> calls_;
};

namespace {

// A stretch of the memo's text, [start, end); held within the text as it changes.
class MemoTextRange final : public ITextRangeProvider
{
public:
    // The reference is added before provider_ takes the pointer over, so a range keeps its
    // provider alive for as long as a client holds the range.
    MemoTextRange(MemoProvider& provider, std::size_t start, std::size_t end)
        : provider_((provider.AddRef(), &provider)), start_(start), end_(end)
    {}
    MemoTextRange(const MemoTextRange&) = delete;
    MemoTextRange& operator=(const MemoTextRange&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = iid == IID_IUnknown || iid == uia::IID_TextRangeProvider || iid == IID_MemoTextRange
                   ? static_cast<ITextRangeProvider*>(this)
                   : nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return left;
    }

    // ITextRangeProvider
    HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** out) override
    {
        if (!out)
            return E_POINTER;
        return Call([&](const MemoController&) {
            *out = new MemoTextRange(*provider_.Get(), start_, end_);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* out) override
    {
        if (!out)
            return E_POINTER;
        *out = FALSE;
        // Ours looks at the provider, which stays the same for a range's life; the offsets are
        // read inside Call, on the window's thread.
        const uia::Ref<MemoTextRange> other = Ours(range);
        if (!other.Get())
            return E_INVALIDARG;
        return Call([&](const MemoController&) {
            *out = other->start_ == start_ && other->end_ == end_;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE CompareEndpoints(int endpoint, ITextRangeProvider* target,
                                               int targetEndpoint, int* out) override
    {
        if (!out)
            return E_POINTER;
        *out = 0;
        const uia::Ref<MemoTextRange> other = Ours(target);
        if (!other.Get())
            return E_INVALIDARG;
        return Call([&](const MemoController&) {
            // Signed and wider than int, so that a start of 3 against a target of 10 gives -7 and
            // not a huge unsigned number; the clamp then keeps a great distance from changing its
            // sign.
            const auto a = static_cast<long long>(End(endpoint));
            const auto b = static_cast<long long>(other->End(targetEndpoint));
            *out = static_cast<int>(std::clamp<long long>(a - b, INT_MIN, INT_MAX));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int unit) override
    {
        return Call([&](const MemoController& memo) {
            const Units units(memo, unit);
            // The end is found from the new start, so the old end has no influence: a range over
            // several units shrinks to the first of them.
            start_ = units.StartOf(start_);
            end_ = units.EndOf(start_);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE FindAttribute(int, VARIANT, BOOL, ITextRangeProvider** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr; // the memo's text has one look throughout: nothing to find
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindText(BSTR, BOOL, BOOL, ITextRangeProvider** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr; // not offered: the client searches GetText's text
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttributeValue(int, VARIANT* out) override
    {
        if (!out)
            return E_POINTER;
        VariantInit(out);
        // No attribute is told: the reserved "not supported" value says so.
        IUnknown* notSupported = nullptr;
        const auto reserved = uia::Core().GetReservedNotSupportedValue;
        // Without the function the value stays VT_EMPTY, and the call succeeds all the same.
        if (reserved && SUCCEEDED(reserved(&notSupported))) {
            out->vt = VT_UNKNOWN;
            out->punkVal = notSupported;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return provider_->Call([&](MemoWindow& memo) {
            // This work needs the window and so calls the provider directly, past the range's own
            // Call, which would have done the clamping.
            Clamp(memo.Controller());
            const std::vector<RECT> boxes = memo.BoxesOf(start_, end_);
            *out = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(4 * boxes.size()));
            if (!*out)
                return E_OUTOFMEMORY;
            // Runs on over all boxes, as the array is flat with four numbers to a box: two boxes
            // fill the indexes 0 to 7.
            LONG at = 0;
            for (RECT box : boxes) {
                // From the window's client area to the screen, which the null window stands for;
                // the rectangle is mapped as its two corner points.
                MapWindowPoints(memo.Window(), nullptr, reinterpret_cast<POINT*>(&box), 2);
                // Left, top, width and height are wanted, not the right and bottom edges: a box
                // from (10, 20) to (110, 36) gives 10, 20, 100, 16.
                for (LONG value : {box.left, box.top, box.right - box.left, box.bottom - box.top}) {
                    double number = value;
                    SafeArrayPutElement(*out, &at, &number);
                    ++at;
                }
            }
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetEnclosingElement(uia::IRawElementProviderSimple** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return Call([&](const MemoController&) {
            *out = provider_->Simple();
            (*out)->AddRef();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // A length of -1 means no limit; anything lower is an error.
        if (maxLength < -1)
            return E_INVALIDARG;
        return Call([&](const MemoController& memo) {
            // For the range [5, 25) a limit of 8 gives 8, a limit of -1 gives all 20, and a limit
            // of 0 gives an empty string.
            std::size_t count = end_ - start_;
            if (maxLength >= 0)
                count = std::min(count, static_cast<std::size_t>(maxLength));
            *out = Bstr(memo.Store().Text(start_, count));
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE Move(int unit, int count, int* moved) override
    {
        if (!moved)
            return E_POINTER;
        *moved = 0;
        return Call([&](const MemoController& memo) {
            const Units units(memo, unit);
            const std::size_t size = memo.Store().Size();
            // Step may stop at the very end of the text, which is a fair place for a point but not
            // for a range that has to cover a unit.
            if (start_ == end_) { // a point moves as a point
                start_ = end_ = Step(units, start_, count, *moved);
                return S_OK;
            }
            // A range with text is first brought to the start of its unit and ends up covering
            // exactly one unit, whatever its length was. A count of 0 does just that.
            std::size_t start = units.StartOf(start_);
            for (; *moved < count; ++*moved) {
                const std::size_t next = units.EndOf(start);
                // Stops on the last unit instead of passing it, unless an empty row or line
                // follows. With words at 0, 3 and 6 in a text of size 8, a count of 5 from 0 goes
                // to 3 and 6, then meets 8 and ends with 2 moved and the range [6, 8).
                if (next == start || (next == size && !units.UnitAtEnd()))
                    break;
                start = next;
            }
            // Runs for a negative count alone, as the loop above leaves the number moved at or
            // below a positive one.
            for (; *moved > count && start > 0; --*moved)
                start = units.Previous(start);
            start_ = start;
            end_ = units.EndOf(start);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(int endpoint, int unit, int count,
                                                 int* moved) override
    {
        if (!moved)
            return E_POINTER;
        *moved = 0;
        return Call([&](const MemoController& memo) {
            // Step counts into the caller's variable the boundaries really passed, which may be
            // fewer than asked for.
            SetEnd(endpoint, Step(Units(memo, unit), End(endpoint), count, *moved));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE MoveEndpointByRange(int endpoint, ITextRangeProvider* target,
                                                  int targetEndpoint) override
    {
        const uia::Ref<MemoTextRange> other = Ours(target);
        if (!other.Get())
            return E_INVALIDARG;
        return Call([&](const MemoController&) {
            SetEnd(endpoint, other->End(targetEndpoint));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Select() override
    {
        return provider_->Call([&](MemoWindow& memo) {
            // The text may have changed since the range was made, so the offsets are corrected
            // before they become the selection.
            Clamp(memo.Controller());
            memo.Controller().SetSelection(start_, end_);
            return S_OK;
        });
    }
    // The memo has a single selection, as get_SupportedTextSelection tells, so there is nothing to
    // add to or take from.
    HRESULT STDMETHODCALLTYPE AddToSelection() override { return uia::InvalidOperation; }
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override { return uia::InvalidOperation; }
    HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL alignToTop) override
    {
        return provider_->Call([&](MemoWindow& memo) {
            Clamp(memo.Controller());
            memo.ScrollTo(start_, end_, alignToTop != FALSE);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** out) override
    {
        if (!out)
            return E_POINTER;
        *out = ArrayOf(nullptr, 0); // no elements inside the text
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~MemoTextRange() = default;

    // The range as one of this memo's own ranges; none for another's.
    uia::Ref<MemoTextRange> Ours(ITextRangeProvider* range) const
    {
        void* ours = nullptr;
        if (!range || FAILED(range->QueryInterface(IID_MemoTextRange, &ours)))
            return uia::Ref<MemoTextRange>();
        // QueryInterface hands the pointer out as an ITextRangeProvider, so the void pointer has
        // to return to that type before the cast down. The reference it added is the one held
        // here.
        uia::Ref<MemoTextRange> other(
            static_cast<MemoTextRange*>(static_cast<ITextRangeProvider*>(ours)));
        // A range of another memo in this program answers to the same interface, but its offsets
        // count in a different text.
        if (other->provider_.Get() != provider_.Get())
            return uia::Ref<MemoTextRange>();
        return other;
    }

    // `work(controller)` on the window's thread, the range within the text first.
    template <class Work> HRESULT Call(Work&& work)
    {
        return provider_->Call([&](MemoWindow& memo) {
            // The offsets of a range are read and changed on the window's thread, which is why
            // they need no lock.
            Clamp(memo.Controller());
            return work(static_cast<const MemoController&>(memo.Controller()));
        });
    }

    void Clamp(const MemoController& memo)
    {
        // The offsets do not follow edits; they are just kept valid and in order. In plain
        // single-byte text, [4, 12) becomes [4, 6) when the text shrinks to 6, and [2, 2) when it
        // shrinks to 2.
        start_ = FixPosition(memo.Store(), start_);
        end_ = std::max(start_, FixPosition(memo.Store(), end_));
    }

    // Any value other than the start counts as the end, here and in SetEnd.
    std::size_t End(int endpoint) const { return endpoint == uia::EndpointStart ? start_ : end_; }

    // One end set; the other follows when it is passed.
    void SetEnd(int endpoint, std::size_t pos)
    {
        // Keeps the start at or before the end: for [3, 8), a start set to 10 gives [10, 10) and
        // an end set to 1 gives [1, 1).
        if (endpoint == uia::EndpointStart) {
            start_ = pos;
            end_ = std::max(end_, pos);
        } else {
            end_ = pos;
            start_ = std::min(start_, pos);
        }
    }

    // `pos` moved over `count` boundaries of the unit, as far as the text goes.
    static std::size_t Step(const Units& units, std::size_t pos, int count, int& moved)
    {
        // The caller passes moved as 0, so the sign of count decides which loop runs. An unchanged
        // position means the edge of the text: with boundaries at 0, 3 and 6, a count of -3 from 6
        // stops at 0 with moved at -2.
        for (; moved < count; ++moved) {
            const std::size_t next = units.Next(pos);
            if (next == pos)
                break;
            pos = next;
        }
        for (; moved > count; --moved) {
            const std::size_t previous = units.Previous(pos);
            if (previous == pos)
                break;
            pos = previous;
        }
        return pos;
    }

    uia::Ref<MemoProvider> provider_;
    std::size_t start_, end_;
    LONG references_ = 1;
};

} // namespace

ITextRangeProvider* MemoProvider::NewRange(std::size_t start, std::size_t end)
{
    return new MemoTextRange(*this, start, end);
}

HRESULT MemoProvider::GetSelection(SAFEARRAY** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return Call([&](MemoWindow& memo) {
        const auto [from, to] = memo.Controller().SelectionRange();
        // The array takes a reference of its own, and this one is dropped on return, so the range
        // then lives as long as the client's array needs it. A selection without text still gives
        // one range, an empty one.
        uia::Ref<ITextRangeProvider> range(NewRange(from, to));
        IUnknown* ranges[] = {range.Get()};
        *out = ArrayOf(ranges, 1);
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT MemoProvider::GetVisibleRanges(SAFEARRAY** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return Call([&](MemoWindow& memo) {
        const auto [from, to] = memo.ShownSpan();
        uia::Ref<ITextRangeProvider> range(NewRange(from, to));
        IUnknown* ranges[] = {range.Get()};
        *out = ArrayOf(ranges, 1);
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT MemoProvider::RangeFromPoint(uia::Point point, ITextRangeProvider** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return Call([&](MemoWindow& memo) {
        // The point comes in screen coordinates with fractions; these are cut off before it is
        // turned into the window's own coordinates.
        POINT at{static_cast<LONG>(point.x), static_cast<LONG>(point.y)};
        ScreenToClient(memo.Window(), &at);
        const std::size_t pos = memo.PositionAt(at);
        *out = NewRange(pos, pos);
        return S_OK;
    });
}

HRESULT MemoProvider::get_DocumentRange(ITextRangeProvider** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return Call([&](MemoWindow& memo) {
        *out = NewRange(0, memo.Controller().Store().Size());
        return S_OK;
    });
}

// --- the window's side ---------------------------------------------------------------

void MemoAutomation::Release::operator()(MemoProvider* provider) const
{
    // Gives up one reference instead of deleting, since clients may still hold the provider.
    provider->Release();
}

MemoAutomation::~MemoAutomation()
{
    // Does nothing if the window has disconnected already. Otherwise it still asks memo_ for its
    // window, so the memo must be usable at this point.
    Disconnect();
}

uia::IRawElementProviderSimple* MemoAutomation::NewReference()
{
    // As no provider is made without this function, Disconnect can call it untested once there is
    // a provider.
    if (!uia::Core().ReturnRawElementProvider)
        return nullptr;
    // Made once and then reused. The first reference, from the constructor, stays with provider_;
    // the one added below is the caller's, so a fresh provider leaves here with a count of 2.
    if (!provider_)
        provider_.reset(new MemoProvider(memo_));
    provider_->AddRef();
    return provider_->Simple();
}

LRESULT MemoAutomation::Answer(WPARAM wParam, LPARAM lParam)
{
    // Holds the reference made for this answer and drops it on return; provider_ keeps its own.
    uia::Ref<uia::IRawElementProviderSimple> provider(NewReference());
    return provider.Get() ? uia::Core().ReturnRawElementProvider(memo_.Window(), wParam, lParam,
                                                                 provider.Get())
                          : 0;
}

void MemoAutomation::Raise(uia::EventId event) const
{
    const uia::Functions& core = uia::Core();
    // Without a provider nobody has asked for this window yet, so there is no one to tell. If the
    // system cannot say whether clients listen, the event is raised anyway.
    if (provider_ && core.RaiseAutomationEvent &&
        (!core.ClientsAreListening || core.ClientsAreListening()))
        core.RaiseAutomationEvent(provider_->Simple(), event);
}

void MemoAutomation::TextChanged() const
{
    Raise(uia::TextChangedEventId);
}

void MemoAutomation::SelectionChanged() const
{
    Raise(uia::TextSelectionChangedEventId);
}

void MemoAutomation::RunCalls() const
{
    // The queue is part of the provider, so without one no call can be waiting.
    if (provider_)
        provider_->RunCalls();
}

void MemoAutomation::Disconnect()
{
    // A second call ends here, so the window and the destructor may both call this.
    if (!provider_)
        return;
    // As the system asks of a window that goes: it lets go of what it holds for it.
    const uia::Functions& core = uia::Core();
    // Has to come while the window's handle is still valid; the null provider tells the system to
    // drop what it keeps for this window.
    core.ReturnRawElementProvider(memo_.Window(), 0, 0, nullptr);
    if (core.DisconnectProvider)
        core.DisconnectProvider(provider_->Simple());
    // Must come before the reference is dropped: clients can keep the provider alive, and after
    // the reset nothing here could reach it to clear its memo pointer. Calls still queued then
    // find null and answer that the element is not available.
    provider_->Disconnect();
    provider_.reset();
}
