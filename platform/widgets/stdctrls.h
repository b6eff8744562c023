#pragma once

#include "controls.h"
#include "property.h"

// A line of text, sized to it. A new text on a window that is up is told to screen
// readers as it appears.
class TLabel : public TControl
{
public:
    explicit TLabel(TComponent* Owner);

    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    Property<TLabel, AnsiString, &TLabel::GetCaption, &TLabel::SetCaption> Caption{this};

    bool ReadProperty(std::string_view name, const JsonValue& value, TReader& reader) override;
    void Loaded() override { FitToText(); }

private:
    void FitToText();
    // The control whose key the label names, for screen readers too.
    void SetFocusControl(TWinControl* control);

    AnsiString caption_;
    bool autoSize_ = true;
};

// A push button: a click, Space, or Return while it has the focus runs OnClick; a
// letter key while it has the focus presses the button whose accelerator it is.
class TButton : public TWinControl
{
public:
    explicit TButton(TComponent* Owner);

    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    Property<TButton, AnsiString, &TButton::GetCaption, &TButton::SetCaption> Caption{this};

    TNotifyEvent OnClick;

    bool ReadProperty(std::string_view name, const JsonValue& value, TReader& reader) override;

protected:
    virtual void Click();

private:
    AnsiString caption_;
};
