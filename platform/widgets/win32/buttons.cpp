#include "buttons.h"

#include "win32peer.h"

void TBitBtn::SetKind(TBitBtnKind kind)
{
    kind_ = kind;
    if (kind != TBitBtnKind::bkClose)
        return;
    Caption = "&Close";
    // The close glyph, a shared icon of the program's resources beside the caption.
    if (HANDLE glyph =
            LoadImageW(GetModuleHandleW(nullptr), L"BKCLOSE", IMAGE_ICON, 16, 16, LR_SHARED))
        SendMessageW(WindowOf(this), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(glyph));
}
