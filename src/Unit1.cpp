/*
 * Lets the user load a file into the memo and save the memo's text under a name chosen in a
 * dialog, for which the second click handler proposes the name last held by the open dialog.
 */
#include "Unit1.h"

#include "fileio.h"

TForm1* Form1 = nullptr;

const TFormClass TForm1::ClassInfo{
    "TForm1",
    {Published("bbClose", &TForm1::bbClose), Published("Label1", &TForm1::Label1),
     Published("Button1", &TForm1::Button1), Published("OpenDialog1", &TForm1::OpenDialog1),
     Published("Memo1", &TForm1::Memo1), Published("SaveDialog1", &TForm1::SaveDialog1),
     Published("Button2", &TForm1::Button2)},
    {Published("Button1Click", &TForm1::Button1Click),
     Published("Button2Click", &TForm1::Button2Click)},
};

void TForm1::Button1Click(TObject*)
{
    OpenDialog1->Filter = "файлы DAXO|*.daxo";
    if (OpenDialog1->Execute())
        if (FileExists(OpenDialog1->FileName))
            Memo1->Lines->LoadFromFile(OpenDialog1->FileName);
}

void TForm1::Button2Click(TObject*)
{
    Label1->Caption = "Преобразования завершены!";
    SaveDialog1->FileName = OpenDialog1->FileName;
    if (SaveDialog1->Execute()) {
        Memo1->Lines->SaveToFile(SaveDialog1->FileName);
        // Reached only when SaveToFile returns: an exception from it leaves the modified mark as
        // it was.
        Memo1->Modified = false;
    }
}
