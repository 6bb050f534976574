// The shape the small text dialogs share: a column of labelled edits whose
// texts come from one settings section when the dialog opens and go back to
// it when the dialog ends with OK (1) or Cancel (2), whichever it is. The copyright,
// tag and photo-download dialogs are made of it. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "base/wx/dialog.h"
#include "base/wx/dialog_buttons.h"

#include "ui/dialogs/remembered_texts.h"

class wxTextCtrl;

namespace QV {

class CRememberedTextsDlg : public QV::CDialog {
public:
    enum { IDOK = ::IDOK, IDCANCEL = ::IDCANCEL };

    // Runs modally over `parent` (the active window when null): the id of the
    // button that ended it; -1 when the window cannot be made.
    int DoModal(wxWindow* parent);

    // Centres on the parent; reads the section into the texts and the texts
    // into the edits.
    void OnInitDialog();
    // Reads the edits into the texts, writes them into the section (made when
    // missing; a section that cannot be written stores nothing) and ends the
    // dialog with the button's id. Texts the dialog does not accept are never
    // stored: OK then shows why and leaves the dialog open, Cancel ends it.
    void OnCloseCommand(wxCommandEvent& event);

    wxTextCtrl* GetEdit(int id) const;

protected:
    struct Field {
        int Control;
        const wchar_t* Label;
        const wchar_t* Value;  // its name in the section
        std::wstring* Text;
    };

    // The texts and the dialog's window outlive nothing: the fields point
    // into the derived dialog. Buttons in order; the one with IDOK is the
    // default, the one with IDCANCEL answers Escape and the close box.
    CRememberedTextsDlg(int templateId, const wchar_t* title, const wchar_t* section, std::vector<Field> fields,
                        std::vector<DialogButton> buttons);

    // The edits into the texts.
    void ReadEdits();
    // Checks (and may tidy) the texts just read: why they cannot be kept, for
    // the user, or empty when they can. Every text is accepted unless a
    // dialog says otherwise.
    virtual std::wstring CheckTexts() { return std::wstring(); }

private:
    void BuildControls();
    std::vector<RememberedText> Texts() const;

    int m_templateId;
    const wchar_t* m_title;
    const wchar_t* m_section;
    std::vector<Field> m_fields;
    std::vector<DialogButton> m_buttons;
    std::vector<wxTextCtrl*> m_edits;
};

} // namespace QV
