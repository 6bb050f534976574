/*
 * Edits the settings of a screen capture. OnInitDialog reads the stored record into the inherited
 * fields and then sets the controls from them; OnOK goes the other way, from controls to fields to
 * the settings archive. The format choice is handled apart by the CImageLoaderDlgImpl base, whose
 * controls are created in CreateControls, filled by InitLoaderChoice and saved by
 * SaveLoaderChoice.
 */
#include "ui/wx/dialogs/capture_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/application.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "ui/dialogs/accelerator_list.h"
#include "ui/wx/controls/hot_key_ctrl.h"
#include "base/wx/dialog_buttons.h"

namespace {

// Every combination of modifiers but Alt alone gives way to the plain key.
constexpr WORD kInvalidCombinations = 0xF7;

} // namespace

CCaptureDlg::CCaptureDlg(const ImageLoaderRegistry& registry) : QV::CImageLoaderDlgImpl<CCaptureDlg>(registry) {}

int CCaptureDlg::DoModal(wxWindow* parent)
{
    if (!Create(parent, wxID_ANY, "Start Screen Capture"))
        return IDCANCEL;
    CreateControls();
    OnInitDialog();
    return ShowModal();
}

void CCaptureDlg::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* grid = new wxFlexGridSizer(2, Gap(QV::Spacing::Related), Gap(QV::Spacing::Related));
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Hot Key"), 0, wxALIGN_CENTER_VERTICAL);
    m_hotKey = new QV::CHotKeyCtrl(this, IDC_HOT_KEY);
    grid->Add(m_hotKey, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "What To Capture"), 0, wxALIGN_CENTER_VERTICAL);
    m_what = new wxChoice(this, IDC_WHAT_TO_CAPTURE);
    grid->Add(m_what, 0, wxEXPAND);
    // Fills the label cell of this row, so that the check box lands in the second column under the
    // other controls.
    grid->AddSpacer(0);
    m_cursor = new wxCheckBox(this, IDC_INCLUDE_CURSOR, "Include cursor in capture");
    grid->Add(m_cursor);
    grid->Add(new wxStaticText(this, wxID_ANY, "Save As"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(CreateLoaderControls(this), 0, wxEXPAND);
    sizer->Add(grid, 1, wxALL, Gap(QV::Spacing::Margin));

    sizer->Add(MakeOkCancelHelpColumn(*this), 0, wxTOP | wxRIGHT | wxBOTTOM, Gap(QV::Spacing::Unrelated));
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, &CCaptureDlg::OnOK, this, IDOK);
    Bind(wxEVT_BUTTON, &CCaptureDlg::OnCancel, this, IDCANCEL);
    Bind(wxEVT_BUTTON, &CCaptureDlg::OnHelp, this, IDC_HELP);
}

void CCaptureDlg::OnInitDialog()
{
    CentreOnParent();
    {
        // The record is read before any control is set, because the controls below take their
        // values from the fields. If the archive does not open, the fields keep the values they
        // had. The block closes the archive as soon as the reading is done.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        if (archive.IsOpen())
            Read(archive);
    }
    // The 0 is the set of modifiers that replaces a refused combination, which leaves the plain
    // key.
    m_hotKey->SetRules(kInvalidCombinations, 0);
    const BYTE modifiers = Alt ? QV::HOTKEYF_ALT : 0;
    // Packs the key into the low byte and the modifiers into the high byte: key 0x7B without Alt
    // gives 0x007B, and with Alt the high byte holds HOTKEYF_ALT.
    m_hotKey->SetHotKey(static_cast<WORD>(modifiers << 8 | (VirtualKey & 0xFF)));
    m_what->Clear();
    // The order of kCaptureTargetStrings is what gives WhatToCapture its meaning: the field holds
    // the position in this list, so reordering the strings would change what a stored value
    // selects.
    for (UINT id : QV::kCaptureTargetStrings)
        m_what->Append(wxString(g_Application.GetString(id)).Left(100));
    // A stored value outside the list selects nothing: with four entries, 3 selects the last one,
    // while 4 and -1 select none.
    m_what->SetSelection(WhatToCapture >= 0 && WhatToCapture < static_cast<int>(m_what->GetCount()) ? WhatToCapture
                                                                                                   : wxNOT_FOUND);
    m_cursor->SetValue(IncludeCursor);
    InitLoaderChoice();
}

void CCaptureDlg::OnOK(wxCommandEvent&)
{
    // Undoes the packing of OnInitDialog: 0x007B gives key 0x7B and Alt false. Modifiers other
    // than Alt are dropped.
    const WORD hotKey = m_hotKey->GetHotKey();
    VirtualKey = hotKey & 0xFF;
    Alt = ((hotKey >> 8) & QV::HOTKEYF_ALT) != 0;
    WhatToCapture = m_what->GetSelection();
    IncludeCursor = m_cursor->GetValue();
    {
        // Opened only after the fields are set, since Write takes the record from them. If the
        // archive does not open, the dialog still ends with OK and the fields hold the choices for
        // this run.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        if (archive.IsOpen())
            Write(archive);
    }
    SaveLoaderChoice();
    EndModal(IDOK);
}

void CCaptureDlg::OnCancel(wxCommandEvent&) { EndModal(IDCANCEL); }

void CCaptureDlg::OnHelp(wxCommandEvent&) { g_Application.ShowHelp(kHelpContext); }
