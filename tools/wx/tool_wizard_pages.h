// The pages every batch tool's wizard shows around its own: Introduction,
// Files Input, Output, About to Process, Progress and Complete. They read
// their start values from the wizard the first time they show and write the
// user's choices back when left with Next or Finish; what differs per tool is
// only what the tool supplies (ToolSheetInfo).
#pragma once

#include <string>

#include "base/browse_for_folder.h"
#include "tools/wx/tool_property_page.h"

class wxButton;
class wxCheckBox;
class wxGauge;
class wxListCtrl;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;
class FolderState;

namespace QV {

class CToolWizardPageFilesIntro : public CToolPropertyPage<CToolWizardPageFilesIntro> {
public:
    enum { IDD = 1243, IDC_TITLE = 1105, IDC_SUBTITLE = 1104, IDC_DESCRIPTION = 1103 };

    CToolWizardPageFilesIntro(wxWizard* sheet, CToolWizardBase& tool, const ToolSheetInfo& info);

protected:
    int GetWizardButtons() const override { return PSWIZB_NEXT; }
    void OnInitDialog() override;
};

class CFilesInput : public CToolPropertyPage<CFilesInput> {
public:
    enum { IDD = 1239, IDC_ALL = 1076, IDC_SELECTED = 1077, IDC_PLAY_LIST = 1078, IDC_RECURSE = 1143 };

    CFilesInput(wxWizard* sheet, CToolWizardBase& tool, const ToolSheetInfo& info);

protected:
    void OnInitDialog() override;
    bool OnWizardNext() override;

private:
    wxRadioButton* m_all;
    wxRadioButton* m_selected;
    wxRadioButton* m_playList;
    wxCheckBox* m_recurse;
};

class CFilesOutput : public CToolPropertyPage<CFilesOutput> {
public:
    enum { IDD = 1240, IDC_OVERWRITE = 1129, IDC_TO_FOLDER = 1221, IDC_FOLDER = 1078, IDC_SELECT = 1045 };
    // The line under the choices saying what the chosen one does with the files.
    enum { IDC_OUTPUT_EFFECT = 1299 };
    // The commands of the "Select" menu (the third of menu 178).
    enum { ID_BROWSE = 40130, ID_CURRENT_FOLDER = 40132 };

    CFilesOutput(wxWizard* sheet, CToolWizardBase& tool, const ToolSheetInfo& info);

    // A command of the "Select" menu: "Current Folder" puts the open folder's
    // path into the edit, "Browse..." lets the user pick a folder starting
    // from the edit's.
    void OnSelectCommand(int command);
    // The picker "Browse..." shows (a folder dialog unless a test sets one).
    void SetFolderPicker(FolderPicker picker) { m_picker = std::move(picker); }

protected:
    void OnInitDialog() override;
    bool OnWizardNext() override;

private:
    void OnSelect();
    void ShowOutputEffect();

    wxRadioButton* m_overwrite;
    wxRadioButton* m_toFolder;
    wxTextCtrl* m_folder;
    wxButton* m_select;
    wxStaticText* m_effect;
    FolderPicker m_picker;
};

// The "Select" menu of an output folder's "..." button (the third of menu
// 178), at the button's lower-left corner; the command chosen, 0 for none.
int TrackOutputFolderMenu(wxButton& select);
// What a command of that menu does to the folder's edit: "Current Folder"
// puts the open folder's path there, "Browse..." lets the user pick a folder
// starting from the edit's (with `picker`, else a folder dialog).
void ApplyOutputFolderCommand(int command, wxTextCtrl& folder, FolderState& folderState, const FolderPicker& picker);

class CToolWizardPageFilesAboutToProcess : public CToolPropertyPage<CToolWizardPageFilesAboutToProcess> {
public:
    enum { IDD = 1238, IDC_READY = 1214, IDC_INFO = 1034 };

    CToolWizardPageFilesAboutToProcess(wxWizard* sheet, CToolWizardBase& tool, const ToolSheetInfo& info);

protected:
    void OnSetActive() override;

private:
    wxStaticText* m_info;
};

// Runs the tool when it shows: the sheet's buttons are off meanwhile, the
// run reports to this page's controls, Cancel asks whether to stop, and the
// sheet moves on to Complete by itself when the run has ended.
class CToolWizardPageFilesProgress : public CToolPropertyPage<CToolWizardPageFilesProgress>,
                                     public IToolProgressView {
public:
    enum { IDD = 1241, IDC_MESSAGE = 1134, IDC_PERCENT = 1131, IDC_ITEM_BAR = 1132, IDC_STATUS = 1135, IDC_BAR = 1133 };
    static constexpr unsigned kQuestionId = 535;

    CToolWizardPageFilesProgress(wxWizard* sheet, CToolWizardBase& tool, const ToolSheetInfo& info);
    ~CToolWizardPageFilesProgress() override;

    bool IsRunning() const { return m_running; }

    // IToolProgressView
    void SetMessageLine(const std::wstring& text) override;
    void SetStatusLine(const std::wstring& text) override;
    void SetItemBar(int position) override;
    void SetPercentText(const std::wstring& text) override;
    void SetProgressBar(int position) override;
    void PumpMessages() override;

protected:
    int GetWizardButtons() const override { return 0; }
    void OnSetActive() override;
    bool OnQueryCancel() override;

private:
    void OnProcess();
    void OnDone();

    wxStaticText* m_message;
    wxStaticText* m_percent;
    wxGauge* m_itemBar;
    wxStaticText* m_status;
    wxGauge* m_bar;
    bool m_running = false;
};

class CToolWizardPageFilesEnd : public CToolPropertyPage<CToolWizardPageFilesEnd> {
public:
    enum { IDD = 1242, IDC_COMPLETE = 1073, IDC_LIST = 1154, IDC_SHOW_OUTPUT = 1198 };
    // Pictures of the shared command list for a row that failed, and for one that did not.
    static constexpr int kFailedImage = 69;
    static constexpr int kDoneImage = 33;

    CToolWizardPageFilesEnd(wxWizard* sheet, CToolWizardBase& tool, const ToolSheetInfo& info);

protected:
    int GetWizardButtons() const override { return PSWIZB_FINISH; }
    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnWizardNext() override;

private:
    wxStaticText* m_complete;
    wxListCtrl* m_list;
    wxCheckBox* m_showOutput;
};

} // namespace QV
