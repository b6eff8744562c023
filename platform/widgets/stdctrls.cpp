/*
 * Takes the properties of labels and buttons as the reader meets them. Each ReadProperty handles
 * the names it knows and passes the rest to its base class, whose answer it returns.
 */
#include "stdctrls.h"

#include "formresource.h"

bool TLabel::ReadProperty(std::string_view name, const JsonValue& value, TReader& reader)
{
    if (name == "Caption")
        SetCaption(reader.Text(value));
    else if (name == "AutoSize")
        autoSize_ = reader.Bool(value);
    else if (name == "FocusControl") {
        // The callback keeps this and the reader by reference, so both must still exist when it
        // runs. A component of another type casts to null and ends in Fail.
        reader.Reference(value, [this, &reader](TComponent* component) {
            auto* control = dynamic_cast<TWinControl*>(component);
            if (!control)
                reader.Fail("FocusControl must name a control that takes the focus");
            SetFocusControl(control);
        });
    } else
        return TControl::ReadProperty(name, value, reader);
    return true;
}

void TButton::Click()
{
    // A button without a handler ignores the click.
    if (OnClick)
        OnClick(this);
}

bool TButton::ReadProperty(std::string_view name, const JsonValue& value, TReader& reader)
{
    if (name == "Caption")
        SetCaption(reader.Text(value));
    else if (name == "OnClick")
        OnClick = reader.Handler(value);
    else if (name == "Default" || name == "Cancel") {
        // Neither is supported as true: no button of this program is either.
        if (reader.Bool(value))
            reader.Fail(std::string(name) + " buttons are not supported");
    } else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}
