// "Set credit source and copyright": the three texts that the add-copyright
// command writes into every selected image, remembered in the section
// "AddCopyright" whether the dialog ends with OK or Cancel. The command reads
// Credit, Source and Copyright after IDOK.
#pragma once

#include <string>

#include "ui/wx/dialogs/remembered_texts_dlg.h"

class CAddCopyrightDlg : public QV::CRememberedTextsDlg {
public:
    enum { IDD = 2017, IDC_CREDIT = 1061, IDC_SOURCE = 1206, IDC_COPYRIGHT = 1059 };

    CAddCopyrightDlg();

    std::wstring Credit;
    std::wstring Source;
    std::wstring Copyright;
};
