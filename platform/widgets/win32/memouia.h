#pragma once

#include "uiainterfaces.h"

#include <windows.h>

#include <memory>

class MemoWindow;
class MemoProvider;

// The memo's window for UI Automation: a server-side provider with the Value and Text
// patterns, made on the first WM_GETOBJECT that asks for it. Its text ranges count the
// characters of the text as WM_GETTEXT gives it (a line break is CR LF); lines are the rows
// as shown, paragraphs the lines of the text, words the stops of Ctrl+Left and Ctrl+Right.
// A call that comes on another thread runs on the window's, which alone touches the memo.
// Once the window is gone, the objects still held answer UIA_E_ELEMENTNOTAVAILABLE.
class MemoAutomation
{
public:
    // The window's message that runs the calls waiting from other threads.
    static constexpr UINT CallMessage = WM_APP + 1;

    explicit MemoAutomation(MemoWindow& memo) : memo_(memo) {}
    ~MemoAutomation();
    MemoAutomation(const MemoAutomation&) = delete;
    MemoAutomation& operator=(const MemoAutomation&) = delete;

    // The answer to WM_GETOBJECT for UiaRootObjectId; 0 where the system has no UI Automation.
    LRESULT Answer(WPARAM wParam, LPARAM lParam);
    // The provider the system is given, a reference of the caller's own; null where the
    // system has no UI Automation.
    uia::IRawElementProviderSimple* NewReference();
    // What clients listening are told.
    void TextChanged() const;
    void SelectionChanged() const;
    // The calls waiting from other threads.
    void RunCalls() const;
    // The window is going: the provider is let go by the system and answers no more.
    void Disconnect();

private:
    struct Release
    {
        void operator()(MemoProvider* provider) const;
    };

    void Raise(uia::EventId event) const;

    MemoWindow& memo_;
    std::unique_ptr<MemoProvider, Release> provider_;
};
