// The "Save Changes" question shown before an edited image is left: a small
// picture of the image, the question text and three wide buttons, Yes (save),
// No (discard) and Cancel (stay). The image state's save question builds it
// (through the windows browser/wx/image_state_windows_wx.h installs) and acts
// on the button that ends it. UI thread only.
#pragma once

#include <string>

#include "base/wx/dialog.h"
#include "imaging/image.h"

class CYesNoDlg : public QV::CDialog {
public:
    enum {
        IDD = 195,
        IDC_YES = ::IDYES,
        IDC_NO = ::IDNO,
        IDC_CANCEL = ::IDCANCEL,
        IDC_PREVIEW = 1130,
        IDC_TEXT = 1091,
    };

    // Neither the image nor the text is copied: both outlive the dialog.
    CYesNoDlg(const QV::Image* image, const std::wstring* text);

    // Shows the question modally over `parent` (the active window when null):
    // IDC_YES, IDC_NO or IDC_CANCEL; the close box and Escape answer Cancel.
    // -1 when the window cannot be made.
    int DoModal(wxWindow* parent);

    // Centres over the parent, makes the preview fit the picture control and
    // puts the question into the text control.
    void OnInitDialog(wxInitDialogEvent& event);

    const QV::Image& GetPreview() const { return m_preview; }
    wxWindow* GetPreviewControl() const { return m_previewControl; }

private:
    void BuildControls();
    void OnCommand(wxCommandEvent& event);
    // Paints the picture control: the button face, the preview centred on it.
    void OnDrawItem(wxPaintEvent& event);

    QV::Image m_preview;
    const QV::Image* m_image;
    const std::wstring* m_text;
    wxWindow* m_previewControl = nullptr;

    wxDECLARE_EVENT_TABLE();
};
