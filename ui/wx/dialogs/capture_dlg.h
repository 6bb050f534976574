// "Start Screen Capture": the hot key that starts a capture (a plain key or
// Alt+key), what is captured, whether the mouse cursor is drawn into it, and
// the format captures are saved in. The screen-capture command runs it and,
// after OK, arms the hot key and takes the other fields from the dialog. OK
// stores the record and the format choice; Cancel stores neither.
#pragma once

#include "base/wx/dialog.h"
#include "formats/image_loader_registry.h"
#include "ui/dialogs/capture_dlg_persist.h"
#include "ui/wx/dialogs/image_loader_dlg_impl.h"

class wxCheckBox;
class wxChoice;
class wxCommandEvent;

namespace QV {
class CHotKeyCtrl;
}

class CCaptureDlg : public QV::CDialog, public QV::CImageLoaderDlgImpl<CCaptureDlg>, public QV::CCaptureDlgPersist {
public:
    enum {
        IDD = 1228,
        IDOK = ::IDOK,
        IDCANCEL = ::IDCANCEL,
        IDC_HELP = ::IDHELP,
        IDC_HOT_KEY = 1099,
        IDC_WHAT_TO_CAPTURE = 1116,
        IDC_INCLUDE_CURSOR = 1217,
    };
    static constexpr DWORD kHelpContext = 0x2000F;

    // The registry outlives the dialog.
    explicit CCaptureDlg(const ImageLoaderRegistry& registry);

    // IDOK or IDCANCEL.
    int DoModal(wxWindow* parent);

    void OnInitDialog();
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);

    QV::CHotKeyCtrl* GetHotKeyCtrl() const { return m_hotKey; }
    wxChoice* GetWhatToCapture() const { return m_what; }
    wxCheckBox* GetIncludeCursor() const { return m_cursor; }

private:
    void CreateControls();

    QV::CHotKeyCtrl* m_hotKey = nullptr;
    wxChoice* m_what = nullptr;
    wxCheckBox* m_cursor = nullptr;
};
