/*
 * Puts the view settings sheet together: the constructor passes the title and settings.Page to the
 * base, and BuildPages adds seven pages working on the same settings, cache and registry.
 */
#include "ui/wx/dialogs/view_options.h"

#include "base/application.h"
#include "base/process_globals.h"
#include "ui/wx/dialogs/view_options_pages.h"

CViewOptions::CViewOptions(ApplicationSettings& settings, QV::ThumbnailCache& cache, const ImageLoaderRegistry& registry)
    : COptionsSheet(g_Application.GetString(kTitleId), settings.Page), m_settings(settings), m_cache(cache),
      m_registry(registry)
{
}

void CViewOptions::BuildPages()
{
    AddOptionsPage(new CViewOptionsThumbnails(m_settings, m_cache));
    // One class serves both property lists; the dialog id and the array it edits tell the two
    // pages apart.
    AddOptionsPage(new CViewOptionsProperties(CViewOptionsProperties::IDD_ANNOTATIONS, m_settings.ViewAnnotations));
    AddOptionsPage(new CViewOptionsProperties(CViewOptionsProperties::IDD_COLUMNS, m_settings.ViewColumns));
    AddOptionsPage(new CViewOptionsBehaviour(m_settings));
    AddOptionsPage(new CViewOptionsSlideShow(m_settings));
    AddOptionsPage(new CViewOptionsCapture(m_registry));
    AddOptionsPage(new CViewOptionsCache(m_cache));
}
