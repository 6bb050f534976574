/*
 * Fills the sheet with its three pages in the order they are added, all editing the same print
 * options, and passes the base the setting that remembers the page.
 */
#include "tools/wx/print_options_sheet.h"

#include "tools/wx/print_options_pages.h"

CPrintOptionsSheet::CPrintOptionsSheet(CPrintOptions& print, ApplicationSettings& application)
    : COptionsSheet("Print Options", application.PrintOptionsPage), m_print(print)
{
}

void CPrintOptionsSheet::BuildPages()
{
    AddOptionsPage(new CPrintOptionsLayout(m_print));
    AddOptionsPage(new CPrintOptionsHeader(m_print));
    AddOptionsPage(new CPrintOptionsAnnotations(m_print));
}
