/*
 * Edits a toolbar's buttons live, with the placeable buttons in one list and the toolbar's own in
 * another. The toolbar itself holds the working state: an edit copies its buttons, changes the
 * copy and passes it to SetToolbarButtons, which puts it on the toolbar, refills the list and runs
 * the callback. Both lists are filled in the order of their button vectors, so a selection serves
 * directly as an index. Settings are written only by StoreButtons, which ends the customisation
 * begun in the constructor.
 */
#include "mainframe/bars/toolbar_customize_dlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "mainframe/bars/command_toolbar.h"

namespace {

constexpr const wchar_t* kSeparatorText = L"Separator";

} // namespace

ToolbarCustomizeDlg::ToolbarCustomizeDlg(wxWindow* parent, CommandToolbar& toolbar,
                                         std::function<std::wstring(UINT)> textOf, std::function<void()> changed)
    : m_toolbar(toolbar), m_textOf(std::move(textOf)), m_changed(std::move(changed))
{
    Create(parent, wxID_ANY, "Customize Toolbar", wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // Must come before any edit, since this copy is what Reset brings back.
    m_customization.Begin(toolbar.GetToolbarId(), toolbar.GetButtons());
    // A default button is a separator; putting it first makes it entry 0 of the available list.
    m_availableButtons.push_back({});
    for (const ToolbarButton& button : GetCustomizableButtons(m_textOf))
        m_availableButtons.push_back(button);

    m_available = new wxListBox(this, IDC_AVAILABLE, wxDefaultPosition, FromDIP(wxSize(220, 300)));
    for (const ToolbarButton& button : m_availableButtons)
        m_available->Append(wxString(ButtonText(button)));
    m_current = new wxListBox(this, IDC_CURRENT, wxDefaultPosition, FromDIP(wxSize(220, 300)));
    FillCurrent(-1);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const bool arrangeable = IsArrangeableToolbar(toolbar.GetToolbarId());
    for (const auto& [id, text] : {std::pair{IDC_ADD, "&Add ->"}, {IDC_REMOVE, "<- &Remove"}, {IDC_UP, "Move &Up"},
                                   {IDC_DOWN, "Move &Down"}, {IDC_RESET, "R&eset"}}) {
        auto* button = new wxButton(this, id, text);
        // Other toolbars can still be reordered and reset. AddButton and RemoveButton check this
        // again, as they are public and can be called without the dialog's buttons.
        button->Enable(arrangeable || (id != IDC_ADD && id != IDC_REMOVE));
        buttons->Add(button, 0, wxEXPAND | wxBOTTOM, FromDIP(4));
    }
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_CLOSE), 0, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_available, 1, wxEXPAND | wxALL, FromDIP(8));
    sizer->Add(buttons, 0, wxEXPAND | wxTOP | wxBOTTOM, FromDIP(8));
    sizer->Add(m_current, 1, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(sizer);
    // Escape acts as a click on Close, so it passes through the handler that stores the
    // arrangement.
    SetEscapeId(wxID_CLOSE);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Without a selection the new button goes to the end: on a toolbar of five buttons the
        // position is 5, one past the last.
        const int current = m_current->GetSelection();
        AddButton(m_available->GetSelection(), current == wxNOT_FOUND ? static_cast<int>(m_toolbar.GetButtons().size()) : current);
    }, IDC_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveButton(m_current->GetSelection()); }, IDC_REMOVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveButton(m_current->GetSelection(), -1); }, IDC_UP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveButton(m_current->GetSelection(), 1); }, IDC_DOWN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ResetButtons(); }, IDC_RESET);
    // Closing by the window frame sends this event instead of the button's, so it has to store as
    // well.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        StoreButtons();
        EndModal(wxID_CLOSE);
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        StoreButtons();
        EndModal(wxID_CLOSE);
    }, wxID_CLOSE);
}

std::wstring ToolbarCustomizeDlg::ButtonText(const ToolbarButton& button) const
{
    return button.IsSeparator() ? std::wstring(kSeparatorText) : m_textOf(button.id);
}

void ToolbarCustomizeDlg::FillCurrent(int select)
{
    m_current->Clear();
    for (const ToolbarButton& button : m_toolbar.GetButtons())
        m_current->Append(wxString(ButtonText(button)));
    // An index outside the list, such as the -1 passed on opening and on reset, leaves nothing
    // selected.
    if (select >= 0 && select < static_cast<int>(m_current->GetCount()))
        m_current->SetSelection(select);
}

void ToolbarCustomizeDlg::SetToolbarButtons(std::vector<ToolbarButton> buttons, int select)
{
    // The toolbar comes first, because FillCurrent reads the buttons back from it.
    m_toolbar.SetButtons(buttons);
    FillCurrent(select);
    if (m_changed)
        m_changed();
}

void ToolbarCustomizeDlg::AddButton(int available, int position)
{
    std::vector<ToolbarButton> buttons = m_toolbar.GetButtons();
    // A position equal to the size is allowed and appends. A list without a selection gives -1,
    // which is refused here.
    if (!IsArrangeableToolbar(m_toolbar.GetToolbarId()) || available < 0 ||
        available >= static_cast<int>(m_availableButtons.size()) || position < 0 ||
        position > static_cast<int>(buttons.size()))
        return;
    buttons.insert(buttons.begin() + position, m_availableButtons[static_cast<std::size_t>(available)]);
    SetToolbarButtons(std::move(buttons), position);
}

void ToolbarCustomizeDlg::RemoveButton(int position)
{
    std::vector<ToolbarButton> buttons = m_toolbar.GetButtons();
    if (!IsArrangeableToolbar(m_toolbar.GetToolbarId()) || position < 0 || position >= static_cast<int>(buttons.size()))
        return;
    buttons.erase(buttons.begin() + position);
    SetToolbarButtons(std::move(buttons), std::min(position, static_cast<int>(buttons.size()) - 1));
}

void ToolbarCustomizeDlg::MoveButton(int position, int offset)
{
    std::vector<ToolbarButton> buttons = m_toolbar.GetButtons();
    // Both ends need checking: the first button moved up gives target -1, while no selection (-1)
    // moved down gives target 0, which looks valid by itself.
    const int target = position + offset;
    if (position < 0 || position >= static_cast<int>(buttons.size()) || target < 0 ||
        target >= static_cast<int>(buttons.size()))
        return;
    std::swap(buttons[static_cast<std::size_t>(position)], buttons[static_cast<std::size_t>(target)]);
    SetToolbarButtons(std::move(buttons), target);
}

void ToolbarCustomizeDlg::ResetButtons()
{
    // The kept buttons are copied into the parameter, so Reset can be used again after further
    // edits.
    SetToolbarButtons(m_customization.Reset(), -1);
}

bool ToolbarCustomizeDlg::StoreButtons()
{
    // Storing ends the customisation, so a second call, such as closing after an explicit store,
    // writes nothing and reports success.
    if (!m_customization.IsActive())
        return true;
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    const bool stored = m_customization.End(archive, m_toolbar.GetButtons());
    if (m_changed)
        m_changed();
    return stored;
}
