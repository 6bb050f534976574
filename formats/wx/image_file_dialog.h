// The save-as dialog for an image: the desktop's file chooser in save mode with
// a filter list of every format that can be written and, below it, a read-only
// description of the chosen format with an "Options..." button that opens the
// format's options dialog (JPEG only) and a Help button. When the user picks
// another type, the extension in the name box follows. The decisions are the
// model's (formats/image_file_dialog_model.h); the image-viewing state's
// save-as command runs it.
#pragma once

#include <memory>
#include <string>

#include <wx/filedlg.h>

#include "formats/image_file_dialog_model.h"

class wxButton;
class wxTextCtrl;

namespace QV {
class ChooserFilterWatch;
}

class CImageFileDialog : public wxFileDialog {
public:
    enum {
        IDC_DESCRIPTION = 1066,
        IDC_OPTIONS = 1126,
        IDC_HELP = 9,
    };
    // The help topic of the save dialog.
    static constexpr unsigned kHelpContext = 0x20013;

    // A save dialog over the registry, which outlives it, starting at the
    // path (its folder and name); over the active window when no parent is given.
    CImageFileDialog(const ImageLoaderRegistry& registry, const std::wstring& initialName,
                     wxWindow* parent = nullptr);
    ~CImageFileDialog() override;

    // Starts on the type the image was read with (JPEG when that cannot be
    // written) and keeps a copy for the options dialog's preview.
    void SetImage(const QV::Image& image);
    // 1 (IDOK) when the user chose a file, 2 (IDCANCEL) otherwise.
    int DoModal();
    // The chosen path; a name typed without extension gains the chosen type's.
    std::wstring GetFileName() const;
    // The default extension of the type the user ended with: the format to
    // save in, whatever extension was typed.
    std::wstring GetSelectedExtension() const { return m_model.GetSelectedExtension(); }
    // The key of the type the user ended with: the format to save in (the
    // extension alone cannot tell the ASCII from the raw PBM).
    std::wstring GetSelectedFormat() const { return m_model.GetSelectedFormat(); }
    // The user confirmed the options of a format while the dialog showed.
    bool AreOptionsConfirmed() const { return m_model.AreOptionsConfirmed(); }

    // The panel's handlers.
    void OnInitDialog();
    void OnTypeChange(int position);
    void OnOptions(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);

    ImageFileDialogModel& GetModel() { return m_model; }
    wxTextCtrl* GetDescription() const { return m_description; }
    wxButton* GetOptionsButton() const { return m_options; }

private:
    static wxWindow* CreatePanel(wxWindow* parent);
    wxWindow* BuildPanel(wxWindow* parent);

    ImageFileDialogModel m_model;
    std::unique_ptr<QV::ChooserFilterWatch> m_filterWatch;
    wxTextCtrl* m_description = nullptr;
    wxButton* m_options = nullptr;
    std::wstring m_chosenPath;
};
