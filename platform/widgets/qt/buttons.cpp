/*
 * Records the kind and, for bkClose alone, replaces the caption and icon; other kinds leave both
 * as they were.
 */
#include "buttons.h"

#include "images.h"
#include "qtpeer.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>

void TBitBtn::SetKind(TBitBtnKind kind)
{
    kind_ = kind;
    if (kind == TBitBtnKind::bkClose) {
        Caption = "&Close";
        static_cast<QPushButton*>(WidgetOf(this))
            ->setIcon(QIcon(QPixmap::fromImage(ReadImage(":/glyphs/bkClose", "XPM"))));
    }
}
