/*
 * Sets up the remembered-texts dialog with one edit bound to Tags.
 */
#include "ui/wx/dialogs/tag_dlg.h"

CTagDlg::CTagDlg()
    : CRememberedTextsDlg(IDD, L"Tag Selected Images", L"Tags", {{IDC_TAGS, L"Tags: (Use ';' to separate)", L"Tags", &Tags}},
                          {QV::kOkButton, QV::kCancelButton})
{
}
