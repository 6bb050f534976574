// "View Options": the sheet of the application's view settings, the format
// screen captures are saved in, and the thumbnail cache. Pages in order:
// Thumbnail Size, Thumbnail annotations, Detail view, Behaviour, SlideShow,
// Image Capture, Cache. The options command runs it; after OK it applies the
// settings to the open views (they are saved with the application's settings).
#pragma once

#include "base/application_settings.h"
#include "folder/thumbnail_cache.h"
#include "formats/image_loader_registry.h"
#include "ui/wx/dialogs/options_sheet.h"

class CViewOptions : public QV::COptionsSheet {
public:
    static constexpr DWORD kHelpContext = 0x2000A;
    static constexpr UINT kTitleId = 228;  // "View Options"

    // Every argument outlives the sheet.
    CViewOptions(ApplicationSettings& settings, QV::ThumbnailCache& cache, const ImageLoaderRegistry& registry);

    // IDOK (1) or IDCANCEL (2).
    int Run(wxWindow* parent) { return DoModal(parent); }

protected:
    void BuildPages() override;

private:
    ApplicationSettings& m_settings;
    QV::ThumbnailCache& m_cache;
    const ImageLoaderRegistry& m_registry;
};
