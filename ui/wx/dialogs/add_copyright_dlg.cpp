/*
 * Sets up the remembered-texts dialog with three text fields, each tied to a string member.
 */
#include "ui/wx/dialogs/add_copyright_dlg.h"

// The base is built before the three strings, so it may keep their addresses here but not yet use
// them.
CAddCopyrightDlg::CAddCopyrightDlg()
    : CRememberedTextsDlg(IDD, L"Set credit source and copyright", L"AddCopyright",
                          {{IDC_CREDIT, L"Credit:", L"Credit", &Credit},
                           {IDC_SOURCE, L"Source:", L"Source", &Source},
                           {IDC_COPYRIGHT, L"Copyright:", L"Copyright", &Copyright}},
                          {QV::kOkButton, QV::kCancelButton})
{
}
