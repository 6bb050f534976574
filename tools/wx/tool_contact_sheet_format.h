// The contact-sheet tool's format page: the format its sheets are saved in,
// with that format's options, kept in a settings section of its own
// ("ContactSheet") apart from the captures' choice.
#pragma once

#include <wx/panel.h>

#include "formats/image_loader_registry.h"
#include "ui/wx/dialogs/image_loader_dlg_impl.h"

class CToolContactSheetFormat : public wxPanel, public QV::CImageLoaderDlgImpl<CToolContactSheetFormat> {
public:
    static constexpr const wchar_t* kSection = L"ContactSheet";

    // The registry outlives the page.
    explicit CToolContactSheetFormat(const ImageLoaderRegistry& registry);

    // Makes the page in `parent` and fills it from the settings.
    bool Create(wxWindow* parent);
    // Stores the choice; true.
    bool Apply() { return SaveLoaderChoice(); }
};
