// "Web Options": the web gallery's settings (template, index, annotations,
// advanced). The web view's options command runs it over the view's
// settings and refreshes the view afterwards.
#pragma once

#include "base/application_settings.h"
#include "ui/wx/dialogs/options_sheet.h"
#include "web/web_settings.h"

class CWebOptionsSheet : public QV::COptionsSheet {
public:
    // Both outlive the sheet; the application's settings hold the gallery's
    // header and footer and the page shown last.
    CWebOptionsSheet(CWebSettings& settings, ApplicationSettings& application);

protected:
    void BuildPages() override;

private:
    CWebSettings& m_settings;
    ApplicationSettings& m_application;
};
