#include "buttons.h"

#include "qtpeer.h"

#include <QIcon>
#include <QPushButton>

void TBitBtn::SetKind(TBitBtnKind kind)
{
    kind_ = kind;
    if (kind == TBitBtnKind::bkClose) {
        Caption = "&Close";
        static_cast<QPushButton*>(WidgetOf(this))->setIcon(QIcon(":/glyphs/bkClose"));
    }
}
