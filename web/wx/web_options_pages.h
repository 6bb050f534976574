// The pages of "Web Options" (web_options_sheet.h). Each fills its controls
// the first time it shows and stores them only when the sheet ends with OK.
#pragma once

#include "base/application_settings.h"
#include "ui/wx/dialogs/property_choice_page.h"
#include "web/web_settings.h"

class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxTextCtrl;

// Edits the template, the style sheet and two switches of the gallery settings.
class CWebOptionsTemplate : public QV::CPropertyPageOptionsPage {
public:
    enum { IDD = 2012, IDC_STYLE = 1210, IDC_TEMPLATE = 1213, IDC_IMAGE = 1327, IDC_BREADCRUMBS = 1329 };

    explicit CWebOptionsTemplate(CWebSettings& settings);
    bool OnApply() override;

protected:
    void CreateControls() override;
    void OnInitDialog() override;

private:
    // A reference, not a copy: the settings have to outlive the page, and OnApply changes the
    // caller's object.
    CWebSettings& m_settings;
    // The controls are null until CreateControls has run. OnInitDialog and OnApply use them
    // without a check, so it has to come first.
    wxChoice* m_template = nullptr;
    wxChoice* m_style = nullptr;
    wxCheckBox* m_image = nullptr;
    wxCheckBox* m_breadCrumbs = nullptr;
};

// Writes to two objects on OnApply, since the header and footer live in the application's settings
// and not in the gallery's.
class CWebOptionsIndex : public QV::CPropertyPageOptionsPage {
public:
    enum { IDD = 2013, IDC_COLUMNS = 1219, IDC_ROWS = 1097, IDC_HEADER = 1095, IDC_FOOTER = 1079 };

    CWebOptionsIndex(CWebSettings& settings, ApplicationSettings& application);
    bool OnApply() override;

protected:
    void CreateControls() override;
    void OnInitDialog() override;

private:
    CWebSettings& m_settings;
    ApplicationSettings& m_application;
    wxComboBox* m_columns = nullptr;
    wxComboBox* m_rows = nullptr;
    wxTextCtrl* m_header = nullptr;
    wxTextCtrl* m_footer = nullptr;
};

// Adds no controls or apply step of its own: it hands the annotations setting to the general
// choice page, which does the work.
class CWebOptionsAnnotations : public QV::CPropertyChoicePage {
public:
    explicit CWebOptionsAnnotations(CWebSettings& settings)
        : CPropertyChoicePage(IDD_ANNOTATIONS, settings.Annotations, kHelpContext)
    {
    }
    // The constructor above may use this although it is declared later, because member
    // initializers see the whole class.
    static constexpr DWORD kHelpContext = QV::CPropertyPageOptionsPage::kHelpContext;
};

// Edits the border width through a number list and the slideshow delay, in milliseconds, as free
// text.
class CWebOptionsAdvanced : public QV::CPropertyPageOptionsPage {
public:
    enum { IDD = 2020, IDC_BORDER = 1098, IDC_DELAY = 1065 };

    explicit CWebOptionsAdvanced(CWebSettings& settings);
    bool OnApply() override;

protected:
    void CreateControls() override;
    void OnInitDialog() override;

private:
    CWebSettings& m_settings;
    wxComboBox* m_border = nullptr;
    wxTextCtrl* m_delay = nullptr;
};
