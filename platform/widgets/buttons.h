#pragma once

#include "stdctrls.h"

enum class TBitBtnKind
{
    bkCustom,
    bkClose
};

// A button with a glyph; of kind bkClose it has the caption "&Close" and the close
// glyph, and a click closes its form.
class TBitBtn : public TButton
{
public:
    explicit TBitBtn(TComponent* Owner);

    void SetKind(TBitBtnKind kind);

    bool ReadProperty(std::string_view name, const JsonValue& value, TReader& reader) override;

protected:
    void Click() override;

private:
    TBitBtnKind kind_ = TBitBtnKind::bkCustom;
};
