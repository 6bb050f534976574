// The modeless progress dialog of long operations that run on the UI thread
// (filters, zipping, tagging, uploads): it shows what the operation reports
// through QV::IStatus, pumps the thread's events on every visible change so
// that windows stay painted and Cancel can be pressed, and keeps the parent
// disabled while it shows. Owned by a local object of the operation, used for
// one operation only.
#pragma once

#include <optional>
#include <string>

#include "base/wx/dialog.h"
#include "base/status.h"
#include "base/wx/window_helpers.h"

class wxGauge;
class wxStaticText;

// Handles every event waiting for the UI thread, then returns. A request to end
// an event loop made by one of those events stays for that loop to see.
void PumpMessages(wxWindow* window);

class CProgressDlg : public QV::CDialog, public QV::IStatus {
public:
    // The two layouts: with the item's bar and message line, and without.
    enum { IDD_PROGRESS = 192, IDD_PROGRESS_SHORT = 1256 };
    enum {
        IDC_PERCENT = 1131,
        IDC_PROGRESS = 1132,
        IDC_ITEM_PROGRESS = 1133,
        IDC_STATUS = 1134,
        IDC_MESSAGE = 1135,
        IDC_CANCEL = ::IDCANCEL,
    };

    // No window until Create.
    explicit CProgressDlg(int templateId);
    // Enables the parent again when the dialog disabled it, gives the keyboard
    // focus and the mouse capture back to the windows that had them before
    // Create, then destroys the window.
    ~CProgressDlg() override;
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // Shows the dialog centred over the parent (may be null) with the title and
    // disables the parent when it is enabled. False when the window cannot be made.
    bool Create(wxWindow* parent, const std::wstring& title);
    // The title from the string table (at most 100 characters).
    bool CreateWithTitleId(wxWindow* parent, unsigned titleId);
    void SetStatusTextById(unsigned id);
    // The text last given to SetItemError, for the error box after a failed operation.
    std::wstring GetErrorText() const { return m_errorText; }

    // 0 to 100 for the position of the total, rounded to nearest; 100 past
    // the end, 0 before the start and for an empty or negative total.
    static int Percentage(int position, int total);

    // QV::IStatus. The item texts are not shown.
    void SetItemText(const std::wstring&) override {}
    void SetItemName(const std::wstring&) override {}
    void SetItemError(const std::wstring& text) override { m_errorText = text; }
    void SetStatusText(const std::wstring& text) override;
    void AddItem(const std::wstring&) override {}
    void Progress(int position, int total) override;
    bool IsCancelled() override { return m_cancelled; }
    void ItemProgress(int position, int total) override;
    void SetMessageText(const std::wstring& text) override;

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnCancel(wxCommandEvent& event);
    void SetControlText(int id, const std::wstring& text);

    std::wstring m_errorText;
    wxWindow* m_owner = nullptr;
    // A disabled parent loses the focus of its child for good: held from
    // Create to the end, so that keys reach the window they reached before.
    std::optional<QV::FocusGuard> m_focus;
    bool m_parentDisabled = false;
    bool m_cancelled = false;
    int m_lastProgress = -1;
    int m_lastItemProgress = -1;
    wxGauge* m_progress = nullptr;
    wxGauge* m_itemProgress = nullptr;
    int m_templateId;
};
