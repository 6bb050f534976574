// The contact-sheet tool's own pages between Files Input and About to
// Process: "Contact Sheet Options" (the size of each sheet), "File Format"
// (the format the sheets are saved in, with its options) and "File Output"
// (base name and folder). Each stores into the tool when it is left, with
// Back as with Next; the output page refuses an invalid base name either way
// and composes the About to Process summary. And the tool's launch.
#pragma once

#include "base/browse_for_folder.h"
#include "tools/tool_contact_sheet.h"
#include "tools/wx/tool_property_page.h"
#include "ui/wx/dialogs/image_loader_dlg_impl.h"

class wxButton;
class wxComboBox;
class wxTextCtrl;
class wxWindow;

class CToolContactSheetSize : public QV::CToolPropertyPage<CToolContactSheetSize> {
public:
    enum { IDD = 1235, IDC_HEIGHT = 1097, IDC_WIDTH = 1219 };

    CToolContactSheetSize(wxWizard* sheet, CToolContactSheet& tool, const QV::ToolSheetInfo& info);

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    CToolContactSheet& m_tool;
    wxComboBox* m_width;
    wxComboBox* m_height;
};

class CToolContactSheetFormat : public QV::CToolPropertyPage<CToolContactSheetFormat>,
                                public QV::CImageLoaderDlgImpl<CToolContactSheetFormat> {
public:
    enum { IDD = 1233 };

    CToolContactSheetFormat(wxWizard* sheet, CToolContactSheet& tool, const QV::ToolSheetInfo& info);

protected:
    void OnInitDialog() override;
    // Stores the choice and the format's options under the tool's section,
    // and hands the tool the format and its loader.
    bool OnKillActive() override;

private:
    CToolContactSheet& m_tool;
};

class CToolContactSheetOutput : public QV::CToolPropertyPage<CToolContactSheetOutput> {
public:
    enum { IDD = 1234, IDC_BASE_NAME = 1075, IDC_FOLDER = 1078, IDC_SELECT = 1045 };
    static constexpr unsigned kInvalidNameId = 191;

    CToolContactSheetOutput(wxWizard* sheet, CToolContactSheet& tool, const QV::ToolSheetInfo& info);

    // A command of the "Select" menu (CFilesOutput's).
    void OnSelectCommand(int command);
    // The picker "Browse..." shows (a folder dialog unless a test sets one).
    void SetFolderPicker(QV::FolderPicker picker) { m_picker = std::move(picker); }

protected:
    void OnInitDialog() override;
    // Stores the folder and name; an invalid name shows string 191 and keeps
    // the page, else the summary is composed.
    bool OnKillActive() override;

private:
    CToolContactSheet& m_tool;
    wxTextCtrl* m_baseName;
    wxTextCtrl* m_folder;
    wxButton* m_select;
    QV::FolderPicker m_picker;
};

// Runs the contact-sheet wizard over `parent` with its settings; the sheet's answer.
int DoModalContactSheet(CToolContactSheet& tool, wxWindow* parent);
// The tool over a copy of the print job, sheets of the display's client area
// by default, run over `parent`: what the print view's "Save Contact Sheet" does.
void RunContactSheetWizard(wxWindow* parent, CPrintFolder& job);
