/*
 * Sets up the web options sheet and adds its four pages in the order template, index, annotations,
 * advanced, each built from the settings the caller passed in.
 */
#include "web/wx/web_options_sheet.h"

#include "web/wx/web_options_pages.h"

CWebOptionsSheet::CWebOptionsSheet(CWebSettings& settings, ApplicationSettings& application)
    : COptionsSheet("Web Options", application.WebOptionsPage), m_settings(settings), m_application(application)
{
}

void CWebOptionsSheet::BuildPages()
{
    AddOptionsPage(new CWebOptionsTemplate(m_settings));
    AddOptionsPage(new CWebOptionsIndex(m_settings, m_application));
    AddOptionsPage(new CWebOptionsAnnotations(m_settings));
    AddOptionsPage(new CWebOptionsAdvanced(m_settings));
}
