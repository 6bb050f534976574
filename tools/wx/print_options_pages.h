// The pages of "Print Options" (print_options_sheet.h). Each fills its
// controls the first time it shows and stores them only when the sheet ends
// with OK.
#pragma once

#include "tools/print_options.h"
#include "ui/wx/dialogs/property_choice_page.h"

// Declares the pages that edit one shared CPrintOptions. Layout and headers have controls of their
// own, made in CreateControls, filled in OnInitDialog and read in OnApply, while the annotations
// page leaves all of that to its base class.
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxTextCtrl;

class CPrintOptionsLayout : public QV::CPropertyPageOptionsPage {
public:
    enum { IDD = 2014, IDC_COLUMNS = 1219, IDC_ROWS = 1097, IDC_ROTATE = 1158, IDC_ONE_PER_PAGE = 1124, IDC_SELECTED = 1189 };

    explicit CPrintOptionsLayout(CPrintOptions& print);
    bool OnApply() override;

protected:
    void CreateControls() override;
    void OnInitDialog() override;

private:
    // A reference to the caller's options, not a copy: OnApply changes them directly.
    CPrintOptions& m_print;
    // The controls are null until CreateControls runs; afterwards they are child windows, which wx
    // destroys with the page.
    wxComboBox* m_columns = nullptr;
    wxComboBox* m_rows = nullptr;
    wxChoice* m_rotate = nullptr;
    wxCheckBox* m_onePerPage = nullptr;
    wxCheckBox* m_selected = nullptr;
};

class CPrintOptionsHeader : public QV::CPropertyPageOptionsPage {
public:
    enum { IDD = 2015, IDC_SHOW_FOOTER = 1195, IDC_SHOW_HEADER = 1197, IDC_PAGE_NUMBERS = 1199, IDC_HEADER = 1095, IDC_FOOTER = 1079 };

    explicit CPrintOptionsHeader(CPrintOptions& print);
    bool OnApply() override;

protected:
    void CreateControls() override;
    void OnInitDialog() override;

private:
    CPrintOptions& m_print;
    wxCheckBox* m_showHeader = nullptr;
    wxCheckBox* m_showFooter = nullptr;
    wxCheckBox* m_pageNumbers = nullptr;
    wxTextCtrl* m_header = nullptr;
    wxTextCtrl* m_footer = nullptr;
};

// Only binds the shared choice page to the print job's Annotations setting, so it needs no
// controls or OnApply here.
class CPrintOptionsAnnotations : public QV::CPropertyChoicePage {
public:
    explicit CPrintOptionsAnnotations(CPrintOptions& print)
        : CPropertyChoicePage(IDD_ANNOTATIONS, print.Annotations, QV::CPropertyPageOptionsPage::kHelpContext)
    {
    }
};
