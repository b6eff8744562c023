/*
 * A button that can also close its form, its kind read from the resource.
 */
#include "buttons.h"

#include "formresource.h"
#include "forms.h"

TBitBtn::TBitBtn(TComponent* Owner) : TButton(Owner) {}

void TBitBtn::Click()
{
    TButton::Click();
    if (kind_ == TBitBtnKind::bkClose)
        if (TForm* form = ParentForm(this))
            form->Close();
}

bool TBitBtn::ReadProperty(std::string_view name, const JsonValue& value, TReader& reader)
{
    if (name != "Kind")
        return TButton::ReadProperty(name, value, reader);
    // Choice returns an index, so the names follow the enum's order: "bkClose" gives 1.
    SetKind(static_cast<TBitBtnKind>(reader.Choice(value, {"bkCustom", "bkClose"})));
    return true;
}
