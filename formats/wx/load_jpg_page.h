// The JPEG loader's options dialog ("Jpeg Options"): a quality slider with a
// percentage field, Optimize and Progressive check boxes, and a live preview
// of the image compressed with these options and decoded again. The save
// dialog's "Options..." button reaches it through CLoadJpg::ShowOptionsDialog
// once InstallLoadJpgPage has put it into the loader's seam.
#pragma once

#include "formats/jpeg/jpeg_options.h"
#include "base/referenced.h"
#include "formats/jpeg/load_jpg.h"
#include "imaging/wx/settings_dialog.h"

class wxCheckBox;
class wxCommandEvent;
class wxSlider;
class wxTextCtrl;

class CLoadJpgPage : public QV::CSettingsDialogImpl<CLoadJpgPage> {
public:
    enum {
        IDD = 1248,
        IDC_QUALITY_EDIT = 1141,
        IDC_QUALITY_SLIDER = 1142,
        IDC_OPTIMIZE = 1125,
        IDC_PROGRESSIVE = 1136,
        IDC_BEST_QUALITY = 1321,
    };

    // The loader must outlive the page, which edits its options in place.
    CLoadJpgPage(const QV::Image& image, CLoadJpg& loader);
    // IDOK or IDCANCEL, 0 when the dialog cannot be made.
    int DoModal(wxWindow* parent);

    void CreateControls();
    void OnInitDialog();
    // The page's own handlers, ahead of the dialog's.
    void OnHScroll(wxCommandEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnEditChange(wxCommandEvent& event);

    // On the worker thread: the copy reduced to the preview's size, encoded
    // with the options as they stand and decoded again.
    void RenderPreview(QV::CPreviewThread<CLoadJpgPage>& worker);
    // The worker's default render calls this, which RenderPreview replaces:
    // the round trip alone, with the options taken under the preview lock.
    bool PreviewOperation(const QV::Image& source, QV::Image& result, QV::IStatus& status);

private:
    CLoadJpg* m_loader;
    // The worker's own encoder, given the page's options before each render,
    // so that the options can change while it encodes.
    QV::ScopeObj<CLoadJpg> m_previewLoader;
    wxSlider* m_slider = nullptr;
    wxTextCtrl* m_edit = nullptr;
    wxCheckBox* m_optimize = nullptr;
    wxCheckBox* m_progressive = nullptr;
};

namespace QV {

// Runs the page modally over the active window; true on OK. Cancel puts the
// loader's options back as they were when the page opened.
bool ShowLoadJpgPage(CLoadJpg& loader, const Image& preview);
// Puts ShowLoadJpgPage into the JPEG loader's seam; called once at start-up.
void InstallLoadJpgPage();

} // namespace QV
