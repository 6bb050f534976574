// "Tag Selected Images": one text of tags separated by ';' that the tagging
// command adds to every selected image, remembered in the section "Tags"
// whether the dialog ends with OK or Cancel.
#pragma once

#include <string>

#include "base/tag_set.h"
#include "ui/wx/dialogs/remembered_texts_dlg.h"

class CTagDlg : public QV::CRememberedTextsDlg {
public:
    enum { IDD = 2026, IDC_TAGS = 1107 };

    CTagDlg();

    // The tags as the user typed them.
    std::wstring Tags;
    // The same as the set the tagger adds: split at ';', trimmed, without duplicates.
    QV::TagSet GetTagSet() const { return QV::TagSet(Tags); }
};
