// "Wall Paper": whether the image is stretched to the desktop and whether it
// keeps its aspect ratio, with a preview of the desktop showing the image as
// it will appear. The set-as-wallpaper command runs it, then scales the image
// to GetWallpaperSize before it writes and sets the wallpaper.
#pragma once

#include "base/wx/dialog.h"
#include "imaging/image.h"
#include "platform/win_types.h"

class wxCheckBox;
class wxCommandEvent;
class wxPaintEvent;

class CWallPaperDlg : public QV::CDialog {
public:
    enum {
        IDD = 1277,
        IDOK = ::IDOK,
        IDCANCEL = ::IDCANCEL,
        IDC_HELP = ::IDHELP,
        IDC_KEEP_ASPECT = 1038,
        IDC_PREVIEW = 1130,
        IDC_SCALE = 1165,
    };
    static constexpr DWORD kHelpContext = 0x2000D;

    // The image must outlive the dialog; it has at least one page.
    explicit CWallPaperDlg(const QV::Image& image) : m_image(image) {}

    // IDOK or IDCANCEL.
    int DoModal(wxWindow* parent);

    // The image's size on the desktop with the options as they stand.
    SIZE GetWallpaperSize() const;
    // The desktop: the primary display's rectangle.
    static RECT GetDesktopRect();

    void OnInitDialog();
    void OnScale(wxCommandEvent& event);
    void OnKeepAspect(wxCommandEvent& event);
    void OnDrawItem(wxPaintEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);

    wxWindow* GetPreview() const { return m_preview; }

    bool Scale = true;
    bool KeepAspect = true;

private:
    void CreateControls();

    const QV::Image& m_image;
    wxCheckBox* m_scale = nullptr;
    wxCheckBox* m_keepAspect = nullptr;
    wxWindow* m_preview = nullptr;
};
