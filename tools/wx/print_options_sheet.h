// "Print Options": the print settings (layout, headers, annotations). The
// print view's options command runs it over the view's print job and lays the
// view out and redraws it afterwards.
#pragma once

#include "base/application_settings.h"
#include "tools/print_options.h"
#include "ui/wx/dialogs/options_sheet.h"

class CPrintOptionsSheet : public QV::COptionsSheet {
public:
    // Both outlive the sheet; the application's settings hold the page shown last.
    CPrintOptionsSheet(CPrintOptions& print, ApplicationSettings& application);

protected:
    void BuildPages() override;

private:
    CPrintOptions& m_print;
};
