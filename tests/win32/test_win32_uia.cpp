// The memo's UI Automation provider, asked in the program's own window: its properties, its
// Value pattern, and its Text pattern (which wine's client cannot reach yet) with the memo's
// own units: characters (a CR LF is one), the stops of Ctrl+Left and Ctrl+Right, the rows as
// shown, the lines and the whole text. What it tells is checked against what the window shows
// and answers an edit control's messages.
#include "Unit1.h"
#include "memowindow.h"
#include "programform.h"
#include "uiainterfaces.h"
#include "win32peer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <windows.h>

namespace {

using uia::ITextRangeProvider;
using uia::Ref;

std::wstring Take(BSTR text)
{
    std::wstring out(text ? text : L"", text ? SysStringLen(text) : 0);
    SysFreeString(text);
    return out;
}

std::wstring TextOf(ITextRangeProvider* range)
{
    BSTR text = nullptr;
    EXPECT_EQ(range->GetText(-1, &text), S_OK);
    return Take(text);
}

// The ranges in an array the provider gave, each a reference of the caller's.
std::vector<ITextRangeProvider*> RangesOf(SAFEARRAY* array)
{
    std::vector<ITextRangeProvider*> ranges;
    LONG last = -1;
    SafeArrayGetUBound(array, 1, &last);
    for (LONG i = 0; i <= last; ++i) {
        IUnknown* range = nullptr;
        SafeArrayGetElement(array, &i, &range);
        ranges.push_back(static_cast<ITextRangeProvider*>(range));
    }
    SafeArrayDestroy(array);
    return ranges;
}

std::vector<RECT> BoxesOf(ITextRangeProvider* range)
{
    SAFEARRAY* array = nullptr;
    EXPECT_EQ(range->GetBoundingRectangles(&array), S_OK);
    std::vector<RECT> boxes;
    LONG last = -1;
    SafeArrayGetUBound(array, 1, &last);
    for (LONG i = 0; i + 3 <= last; i += 4) {
        double v[4] = {};
        for (LONG k = 0; k < 4; ++k) {
            LONG at = i + k;
            SafeArrayGetElement(array, &at, &v[k]);
        }
        boxes.push_back(RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]),
                             static_cast<LONG>(v[0] + v[2]), static_cast<LONG>(v[1] + v[3])});
    }
    SafeArrayDestroy(array);
    return boxes;
}

const char* const Long = "one two three four five six seven eight nine ten eleven twelve "
                         "thirteen fourteen fifteen";

class Automation : public testing::Test
{
protected:
    static void SetUpTestSuite() { ShowProgramForm(); }
    void SetUp() override
    {
        Form1->Memo1->SetReadOnly(false);
        Form1->Memo1->Lines->Text = AnsiString("Alpha beta, gamma\r\n") + Long + "\r\nend";
        memo_ = WindowOf(Form1->Memo1);
        *provider_.Out() = MemoWindowOf(Form1->Memo1).Automation().NewReference();
        ASSERT_NE(provider_.Get(), nullptr) << "no UI Automation in the system";
        IUnknown* pattern = nullptr;
        ASSERT_EQ(provider_->GetPatternProvider(uia::TextPatternId, &pattern), S_OK);
        ASSERT_NE(pattern, nullptr);
        *text_.Out() = static_cast<uia::ITextProvider*>(pattern);
    }

    // The whole text's range, moved to the unit at its start.
    ITextRangeProvider* First(int unit)
    {
        ITextRangeProvider* range = nullptr;
        EXPECT_EQ(text_->get_DocumentRange(&range), S_OK);
        EXPECT_EQ(range->ExpandToEnclosingUnit(unit), S_OK);
        return range;
    }

    // Each unit's text from the start, as far as Move goes.
    std::vector<std::wstring> Units(int unit)
    {
        Ref<ITextRangeProvider> range(First(unit));
        std::vector<std::wstring> units{TextOf(range.Get())};
        for (int moved = 1; moved == 1;) {
            EXPECT_EQ(range->Move(unit, 1, &moved), S_OK);
            if (moved == 1)
                units.push_back(TextOf(range.Get()));
        }
        return units;
    }

    HWND memo_ = nullptr;
    Ref<uia::IRawElementProviderSimple> provider_;
    Ref<uia::ITextProvider> text_;
};

TEST_F(Automation, TellsAnEditNamedByItsLabelWithTheTextAsItsValue)
{
    int options = 0;
    provider_->get_ProviderOptions(&options);
    EXPECT_EQ(options, uia::ProviderOptionsServerSide | uia::ProviderOptionsUseComThreading);
    Ref<uia::IRawElementProviderSimple> host;
    EXPECT_EQ(provider_->get_HostRawElementProvider(host.Out()), S_OK);
    EXPECT_NE(host.Get(), nullptr);

    const auto property = [this](uia::PropertyId id) {
        VARIANT value{};
        EXPECT_EQ(provider_->GetPropertyValue(id, &value), S_OK);
        return value;
    };
    EXPECT_EQ(property(uia::ControlTypePropertyId).lVal, uia::EditControlTypeId);
    VARIANT name = property(uia::NamePropertyId);
    ASSERT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(Take(name.bstrVal), WideFromAnsi(AnsiString(Form1->Label1->Caption)));
    EXPECT_EQ(property(uia::IsPasswordPropertyId).boolVal, VARIANT_FALSE);
    EXPECT_EQ(property(uia::IsKeyboardFocusablePropertyId).boolVal, VARIANT_TRUE);
    SetFocus(memo_);
    EXPECT_EQ(property(uia::HasKeyboardFocusPropertyId).boolVal == VARIANT_TRUE,
              GetFocus() == memo_);
    VARIANT value = property(uia::ValueValuePropertyId);
    ASSERT_EQ(value.vt, VT_BSTR);
    const std::wstring whole = L"Alpha beta, gamma\r\n" + WideFromAnsi(Long) + L"\r\nend";
    EXPECT_EQ(Take(value.bstrVal), whole);
    EXPECT_EQ(property(12345).vt, VT_EMPTY); // the window's own provider answers the rest
}

TEST_F(Automation, SetsTheValueAsAnUndoableChangeUnlessReadOnly)
{
    IUnknown* pattern = nullptr;
    ASSERT_EQ(provider_->GetPatternProvider(uia::ValuePatternId, &pattern), S_OK);
    Ref<uia::IValueProvider> value(static_cast<uia::IValueProvider*>(pattern));
    BOOL readOnly = TRUE;
    value->get_IsReadOnly(&readOnly);
    EXPECT_FALSE(readOnly);

    SendMessageW(memo_, EM_SETREADONLY, TRUE, 0);
    value->get_IsReadOnly(&readOnly);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(value->SetValue(L"refused"), uia::ElementNotEnabled);
    BSTR text = nullptr;
    value->get_Value(&text);
    EXPECT_EQ(Take(text).substr(0, 5), L"Alpha");

    SendMessageW(memo_, EM_SETREADONLY, FALSE, 0);
    SendMessageW(memo_, EM_SETMODIFY, FALSE, 0);
    // Line breaks of any kind become CR LF; a character the code page lacks, "?".
    EXPECT_EQ(value->SetValue(L"Счёт\n中"), S_OK);
    value->get_Value(&text);
    EXPECT_EQ(Take(text), L"Счёт\r\n?");
    EXPECT_EQ(SendMessageW(memo_, EM_GETMODIFY, 0, 0), TRUE);
    EXPECT_EQ(SendMessageW(memo_, EM_UNDO, 0, 0), TRUE);
    value->get_Value(&text);
    EXPECT_EQ(Take(text).substr(0, 5), L"Alpha");
}

TEST_F(Automation, MovesByTheMemosOwnUnits)
{
    const std::wstring line = WideFromAnsi(Long);
    // A CR LF is one character.
    const std::vector<std::wstring> chars = Units(uia::TextUnitCharacter);
    ASSERT_GT(chars.size(), 19u);
    EXPECT_EQ(chars[16], L"a");
    EXPECT_EQ(chars[17], L"\r\n");
    EXPECT_EQ(chars[18], L"o");
    // Words are the stops of Ctrl+Right: a word with the spaces after it, a run of marks.
    const std::vector<std::wstring> words = Units(uia::TextUnitWord);
    ASSERT_GT(words.size(), 6u);
    EXPECT_EQ(std::vector(words.begin(), words.begin() + 6),
              (std::vector<std::wstring>{L"Alpha ", L"beta", L", ", L"gamma", L"\r\n", L"one "}));
    EXPECT_EQ(words.back(), L"end");
    EXPECT_EQ(Units(uia::TextUnitFormat), words); // one look throughout: a format is a word
    // Lines are the rows as shown: the long line is wrapped after a space, as
    // EM_LINEINDEX and EM_GETLINE tell.
    const std::vector<std::wstring> rows = Units(uia::TextUnitLine);
    ASSERT_EQ(static_cast<LRESULT>(rows.size()), SendMessageW(memo_, EM_GETLINECOUNT, 0, 0));
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], L"Alpha beta, gamma\r\n");
    std::wstring wrapped;
    for (std::size_t row = 1; row + 1 < rows.size(); ++row) {
        wchar_t shown[256] = {};
        shown[0] = 255;
        const auto length = SendMessageW(memo_, EM_GETLINE, row, reinterpret_cast<LPARAM>(shown));
        EXPECT_EQ(rows[row].substr(0, static_cast<std::size_t>(length)), shown) << row;
        wrapped += rows[row];
    }
    EXPECT_EQ(wrapped, line + L"\r\n");
    EXPECT_EQ(rows.back(), L"end");
    // Paragraphs are the lines of the text, with their breaks.
    EXPECT_EQ(Units(uia::TextUnitParagraph),
              (std::vector<std::wstring>{L"Alpha beta, gamma\r\n", line + L"\r\n", L"end"}));
    EXPECT_EQ(Units(uia::TextUnitDocument).size(), 1u);
    EXPECT_EQ(Units(uia::TextUnitPage), Units(uia::TextUnitDocument));
}

TEST_F(Automation, MovesEndpointsComparesAndSelects)
{
    Ref<ITextRangeProvider> range(First(uia::TextUnitWord)), other;
    ASSERT_EQ(range->Clone(other.Out()), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(range->GetText(5, &text), S_OK); // at most that many characters
    EXPECT_EQ(Take(text), L"Alpha");
    EXPECT_EQ(range->GetText(-2, &text), E_INVALIDARG);
    BOOL same = FALSE;
    range->Compare(other.Get(), &same);
    EXPECT_TRUE(same);
    int moved = 0;
    // A point moved back from the start stays there; its end moved on takes characters.
    range->MoveEndpointByRange(uia::EndpointEnd, range.Get(), uia::EndpointStart);
    EXPECT_EQ(TextOf(range.Get()), L"");
    range->MoveEndpointByUnit(uia::EndpointStart, uia::TextUnitCharacter, -1, &moved);
    EXPECT_EQ(moved, 0);
    range->MoveEndpointByUnit(uia::EndpointEnd, uia::TextUnitCharacter, 3, &moved);
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(TextOf(range.Get()), L"Alp");
    range->Compare(other.Get(), &same);
    EXPECT_FALSE(same);
    int order = 0;
    range->CompareEndpoints(uia::EndpointEnd, other.Get(), uia::EndpointEnd, &order);
    EXPECT_LT(order, 0); // "Alp" ends before "Alpha "
    // A start moved past the end takes the end with it.
    range->MoveEndpointByUnit(uia::EndpointStart, uia::TextUnitWord, 2, &moved);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(TextOf(range.Get()), L"");
    range->MoveEndpointByUnit(uia::EndpointEnd, uia::TextUnitWord, 1, &moved);
    EXPECT_EQ(TextOf(range.Get()), L", ");
    // The end moved as far as the text goes: the characters there are, a CR LF one.
    range->MoveEndpointByUnit(uia::EndpointEnd, uia::TextUnitCharacter, 100000, &moved);
    EXPECT_EQ(moved, static_cast<int>(TextOf(range.Get()).size()) - 4); // ", " and 2 CR LF

    // Select() is the memo's selection; the memo's selection is GetSelection's range.
    range->MoveEndpointByRange(uia::EndpointEnd, other.Get(), uia::EndpointEnd);
    range->MoveEndpointByRange(uia::EndpointStart, other.Get(), uia::EndpointStart);
    EXPECT_EQ(range->Select(), S_OK);
    DWORD from = 1, to = 1;
    SendMessageW(memo_, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 6u);
    SendMessageW(memo_, EM_SETSEL, 6, 10);
    SAFEARRAY* array = nullptr;
    ASSERT_EQ(text_->GetSelection(&array), S_OK);
    const std::vector<ITextRangeProvider*> selection = RangesOf(array);
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(TextOf(selection[0]), L"beta");
    selection[0]->Release();
    int kind = 0;
    text_->get_SupportedTextSelection(&kind);
    EXPECT_EQ(kind, uia::SupportedTextSelectionSingle);
    EXPECT_EQ(range->AddToSelection(), uia::InvalidOperation);
}

TEST_F(Automation, TakesNoRangeOfAnotherMemosAsItsOwn)
{
    TMemo another(nullptr);
    another.Lines->Text = "Alpha";
    Ref<uia::IRawElementProviderSimple> provider(
        MemoWindowOf(&another).Automation().NewReference());
    IUnknown* pattern = nullptr;
    provider->GetPatternProvider(uia::TextPatternId, &pattern);
    Ref<uia::ITextProvider> text(static_cast<uia::ITextProvider*>(pattern));
    Ref<ITextRangeProvider> theirs, ours(First(uia::TextUnitWord));
    ASSERT_EQ(text->get_DocumentRange(theirs.Out()), S_OK);
    BOOL same = TRUE;
    EXPECT_EQ(ours->Compare(theirs.Get(), &same), E_INVALIDARG);
    EXPECT_EQ(ours->MoveEndpointByRange(uia::EndpointEnd, theirs.Get(), uia::EndpointEnd),
              E_INVALIDARG);
    EXPECT_EQ(TextOf(ours.Get()), L"Alpha ");
}

TEST_F(Automation, PlacesRangesOnTheScreenAsShown)
{
    RECT window;
    GetWindowRect(memo_, &window);
    // The first line: one box, a row high, in the memo's window.
    Ref<ITextRangeProvider> line(First(uia::TextUnitLine));
    const std::vector<RECT> first = BoxesOf(line.Get());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_GE(first[0].left, window.left);
    EXPECT_GE(first[0].top, window.top);
    EXPECT_LT(first[0].right, window.right);
    EXPECT_GT(first[0].right, first[0].left);
    // The wrapped line: a box for each of its rows, one under the other.
    Ref<ITextRangeProvider> paragraph(First(uia::TextUnitParagraph));
    int moved = 0;
    paragraph->Move(uia::TextUnitParagraph, 1, &moved);
    const std::vector<RECT> two = BoxesOf(paragraph.Get());
    ASSERT_GE(two.size(), 2u);
    EXPECT_EQ(two[0].top, first[0].bottom);
    EXPECT_EQ(two[1].top, two[0].bottom);
    // A point in the word "beta" is a place in it.
    Ref<ITextRangeProvider> word(First(uia::TextUnitWord)), at;
    word->Move(uia::TextUnitWord, 1, &moved);
    const std::vector<RECT> beta = BoxesOf(word.Get());
    ASSERT_EQ(beta.size(), 1u);
    ASSERT_EQ(
        text_->RangeFromPoint(
            {(beta[0].left + beta[0].right) / 2.0, (beta[0].top + beta[0].bottom) / 2.0}, at.Out()),
        S_OK);
    EXPECT_EQ(TextOf(at.Get()), L"");
    EXPECT_EQ(BoxesOf(at.Get()).size(), 1u); // a point: the caret's place, no wider
    at->ExpandToEnclosingUnit(uia::TextUnitWord);
    EXPECT_EQ(TextOf(at.Get()), L"beta");
}

TEST_F(Automation, ScrollsARangeIntoView)
{
    AnsiString many;
    for (int line = 0; line < 40; ++line)
        many += "line " + std::to_string(line) + "\r\n";
    Form1->Memo1->Lines->Text = many + "last";
    const auto shown = [this] {
        SAFEARRAY* array = nullptr;
        EXPECT_EQ(text_->GetVisibleRanges(&array), S_OK);
        const std::vector<ITextRangeProvider*> ranges = RangesOf(array);
        std::wstring text = ranges.size() == 1 ? TextOf(ranges[0]) : L"";
        for (ITextRangeProvider* range : ranges)
            range->Release();
        return text;
    };
    EXPECT_EQ(shown().substr(0, 8), L"line 0\r\n");
    Ref<ITextRangeProvider> last(First(uia::TextUnitDocument));
    int moved = 0;
    last->MoveEndpointByUnit(uia::EndpointStart, uia::TextUnitParagraph, 40, &moved);
    ASSERT_EQ(TextOf(last.Get()), L"last");
    EXPECT_TRUE(BoxesOf(last.Get()).empty()); // out of sight
    ASSERT_EQ(last->ScrollIntoView(FALSE), S_OK);
    const std::wstring bottom = shown();
    EXPECT_EQ(bottom.substr(bottom.size() - 4), L"last");
    EXPECT_EQ(BoxesOf(last.Get()).size(), 1u);
    // Aligned to the top, as far as the view goes: never past the text's end.
    Ref<ITextRangeProvider> middle(First(uia::TextUnitParagraph));
    middle->Move(uia::TextUnitParagraph, 20, &moved);
    ASSERT_EQ(middle->ScrollIntoView(TRUE), S_OK);
    EXPECT_EQ(shown().substr(0, 9), L"line 20\r\n");
    ASSERT_EQ(last->ScrollIntoView(TRUE), S_OK);
    EXPECT_EQ(shown(), bottom);
}

TEST_F(Automation, AnswersACallFromAnotherThreadOnTheWindowsOwn)
{
    Ref<ITextRangeProvider> word(First(uia::TextUnitWord));
    std::wstring text;
    HRESULT result = E_FAIL;
    std::atomic<bool> done = false;
    std::thread other([&] {
        BSTR got = nullptr;
        result = word->GetText(-1, &got);
        text = Take(got);
        done = true;
    });
    // The call waits for the window's thread, which answers it from its message loop.
    Sleep(300);
    EXPECT_FALSE(done);
    while (!done) {
        Sleep(10);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    other.join();
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(text, L"Alpha ");
}

TEST(AutomationGone, AnElementOrRangeKeptPastItsWindowIsNotAvailable)
{
    auto memo = std::make_unique<TMemo>(nullptr);
    memo->Lines->Text = "text";
    Ref<uia::IRawElementProviderSimple> provider(
        MemoWindowOf(memo.get()).Automation().NewReference());
    ASSERT_NE(provider.Get(), nullptr);
    IUnknown* pattern = nullptr;
    provider->GetPatternProvider(uia::TextPatternId, &pattern);
    Ref<uia::ITextProvider> text(static_cast<uia::ITextProvider*>(pattern));
    Ref<ITextRangeProvider> range;
    ASSERT_EQ(text->get_DocumentRange(range.Out()), S_OK);
    EXPECT_EQ(TextOf(range.Get()), L"text");
    memo.reset();
    BSTR got = nullptr;
    EXPECT_EQ(range->GetText(-1, &got), uia::ElementNotAvailable);
    VARIANT value{};
    EXPECT_EQ(provider->GetPropertyValue(uia::ValueValuePropertyId, &value),
              uia::ElementNotAvailable);
    Ref<ITextRangeProvider> after;
    EXPECT_EQ(text->get_DocumentRange(after.Out()), uia::ElementNotAvailable);
}

} // namespace
