#include "buttons.h"

#include "formresource.h"
#include "forms.h"

#include <QIcon>
#include <QJsonValue>
#include <QPushButton>

TBitBtn::TBitBtn(TComponent* Owner) : TButton(Owner) {}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    kind_ = kind;
    if (kind == TBitBtnKind::bkClose) {
        Caption = "&Close";
        Button()->setIcon(QIcon(":/glyphs/bkClose"));
    }
}

void TBitBtn::Click()
{
    TButton::Click();
    if (kind_ == TBitBtnKind::bkClose)
        if (TForm* form = ParentForm(this))
            form->Close();
}

bool TBitBtn::ReadProperty(std::string_view name, const QJsonValue& value, TReader& reader)
{
    if (name != "Kind")
        return TButton::ReadProperty(name, value, reader);
    SetKind(static_cast<TBitBtnKind>(reader.Choice(value, {"bkCustom", "bkClose"})));
    return true;
}
