// The resize filter's settings dialog: the size in pixels, inches or
// centimetres with the resolution, the scaling method, "Maintain aspect
// ratio" and "only down", with a preview of the resized image. Run by
// CFilterResize::DisplaySettingsDialog through the installed dialogs.
#pragma once

#include "imaging/filters/filter_resize.h"
#include "imaging/wx/resize_page.h"
#include "imaging/wx/settings_dialog.h"

class CFilterResizePage : public QV::CSettingsDialogImpl<CFilterResizePage>,
                          public QV::CResizePage<CFilterResizePage> {
public:
    enum { IDD = 1263 };

    // The filter must outlive the page, which edits it in place.
    CFilterResizePage(const QV::Image& image, CFilterResize& filter);
    // IDOK or IDCANCEL, 0 when the dialog cannot be made.
    int DoModal(wxWindow* parent);

    void CreateControls();
    void OnInitDialog();
    bool PreviewOperation(const QV::Image& source, QV::Image& result, QV::IStatus& status);

    template <typename Change>
    void ChangeResizeSettings(Change change)
    {
        EditSettings(change);
    }

    using wxDialog::Bind;
    using wxDialog::FindWindow;

private:
    CFilterResize* m_filter;
};
