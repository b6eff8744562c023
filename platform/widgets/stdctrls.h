#pragma once

#include "controls.h"

// A line of text, sized to it. A new text on a window that is up is told to screen
// readers as it appears.
class TLabel : public TControl
{
public:
    explicit TLabel(TComponent* Owner);

    TCaption Caption{this};

    bool ReadProperty(std::string_view name, const JsonValue& value, TReader& reader) override;
    void Loaded() override { FitToText(); }

protected:
    void ShowCaption() override;

private:
    void FitToText();
    // The control whose key the label names, for screen readers too.
    void SetFocusControl(TWinControl* control);

    bool autoSize_ = true;
};

// A push button: a click, Space, or Return while it has the focus runs OnClick; a
// letter key while it has the focus presses the button whose accelerator it is.
class TButton : public TWinControl
{
public:
    explicit TButton(TComponent* Owner);

    TCaption Caption{this};

    TNotifyEvent OnClick;

    bool ReadProperty(std::string_view name, const JsonValue& value, TReader& reader) override;

protected:
    virtual void Click();
    void ShowCaption() override;
};
