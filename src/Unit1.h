/*
 * Declares the form: pointers to its controls, null until something outside this class sets them,
 * and the click handlers, which use those pointers without checking them.
 */
#pragma once

#include "buttons.h"
#include "dialogs.h"
#include "forms.h"
#include "memo.h"
#include "stdctrls.h"

class TForm1 : public TForm
{
public:
    TBitBtn* bbClose = nullptr;
    TLabel* Label1 = nullptr;
    TButton* Button1 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TMemo* Memo1 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;
    TButton* Button2 = nullptr;

    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);

    using TForm::TForm;
    static const TFormClass ClassInfo;
};

extern TForm1* Form1;
