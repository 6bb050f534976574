#include "mainframe/bars/search_boxes.h"

#include <algorithm>
#include <cstdint>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "base/application_settings.h"
#include "folder/folder_state.h"
#include "mainframe/bars/command_toolbar.h"
#include "mainframe/bars/tag_box_text.h"
#include "platform/string_table.h"
#include "platform/wx/combo_entry_focus.h"
#include "ui/wx/dialogs/search_dlg.h"

namespace {

// The boxes' widths.
constexpr int kSearchEditWidth = 120;
constexpr int kYearBoxWidth = 50;
constexpr int kMonthBoxWidth = 80;
constexpr int kTagBoxWidth = 120;
// The pictures of the menu buttons.
constexpr int kSearchMenuImage = 44;
constexpr int kTagMenuImage = 13;

ToolbarButton MenuButton(UINT command, int image)
{
    return ToolbarButton{static_cast<WORD>(command), image, CommandTableRow::DropDown::Whole, 0};
}

// Nothing but blanks and tabs.
bool IsBlankSearchText(const std::wstring& text) { return text.find_first_not_of(L" \t") == std::wstring::npos; }

} // namespace

SearchBoxes::SearchBoxes(wxWindow* parent, FolderState& folders, const ApplicationSettings& settings)
    : m_folders(folders), m_settings(settings)
{
    m_searchToolbar = new CommandToolbar(parent, kSearchToolbarId, {});
    m_searchEdit = new wxTextCtrl(m_searchToolbar, static_cast<int>(kSearchEditId), wxEmptyString, wxDefaultPosition,
                                  wxSize(m_searchToolbar->FromDIP(kSearchEditWidth), -1), wxTE_PROCESS_ENTER);
    m_searchToolbar->AddBox(m_searchEdit);
    m_searchToolbar->AddButton(MenuButton(kSearchMenuCommand, kSearchMenuImage));
    m_searchEdit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { RunSearch(); });

    m_dateToolbar = new CommandToolbar(parent, kDateToolbarId, {});
    m_yearBox = new wxChoice(m_dateToolbar, static_cast<int>(kYearBoxId), wxDefaultPosition,
                             wxSize(m_dateToolbar->FromDIP(kYearBoxWidth), -1));
    m_monthBox = new wxChoice(m_dateToolbar, static_cast<int>(kMonthBoxId), wxDefaultPosition,
                              wxSize(m_dateToolbar->FromDIP(kMonthBoxWidth), -1));
    FillMonthYearCombos(m_monthBox, m_yearBox);
    m_yearBox->SetSelection(0);
    m_monthBox->SetSelection(0);
    m_dateToolbar->AddBox(m_yearBox);
    m_dateToolbar->AddBox(m_monthBox);
    m_dateToolbar->AddButton(MenuButton(kSearchMenuCommand, kSearchMenuImage));

    m_tagToolbar = new CommandToolbar(parent, kTagToolbarId, {});
    m_tagBox = new wxComboBox(m_tagToolbar, static_cast<int>(kTagBoxId), wxEmptyString, wxDefaultPosition,
                              wxSize(m_tagToolbar->FromDIP(kTagBoxWidth), -1), 0, nullptr, wxCB_DROPDOWN);
    m_tagToolbar->AddBox(m_tagBox);
    m_tagToolbar->AddButton(MenuButton(kTagMenuCommand, kTagMenuImage));
    m_tagBox->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& event) {
        event.Skip();
        RefillTagBox();
    });
    m_tagBox->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& event) {
        event.Skip();
        OnTagChosen(event.GetString().ToStdWstring());
    });
    // A click on the arrow leaves the keyboard in the box, away from the
    // window's shortcuts, and finds the list filled.
    QV::Platform::KeepComboKeyboardInEntry(m_tagBox->GetHandle(), [this] {
        if (m_tagBox->IsListEmpty())
            RefillTagBox();
    });
}

QV::SearchCriteria SearchBoxes::GetSearchFilter() const
{
    if (!m_settings.SearchByDate)
        return QV::SearchCriteria(m_searchEdit->GetValue().ToStdWstring());
    // The month box lists "Any Month" first, then the months in order: the
    // entry's place is its month.
    const int month = std::max(m_monthBox->GetSelection(), 0);
    const int yearEntry = m_yearBox->GetSelection();
    const auto year = yearEntry == wxNOT_FOUND
                          ? 0
                          : static_cast<uint32_t>(reinterpret_cast<intptr_t>(m_yearBox->GetClientData(static_cast<unsigned>(yearEntry))));
    return QV::SearchCriteria(std::wstring(), false, false, 0, 0, false, 0, true, static_cast<uint32_t>(month), year);
}

bool SearchBoxes::HasFilterText() const
{
    // Asked after every tick: the length alone, not a copy of the text.
    return m_settings.SearchByDate || !m_searchEdit->IsEmpty();
}

std::wstring SearchBoxes::GetTagText() const
{
    // Asked after every tick (commands enabled by a tag): an empty box is
    // answered without a copy of its text.
    if (m_tagBox->IsTextEmpty())
        return std::wstring();
    return TagOfTagBoxText(m_tagBox->GetValue().ToStdWstring());
}

void SearchBoxes::RunSearch()
{
    // An empty box asks for nothing: the folder's own items come back (a
    // search shown before ends), instead of a search that matches nothing.
    if (!m_settings.SearchByDate && IsBlankSearchText(m_searchEdit->GetValue().ToStdWstring())) {
        m_folders.RefreshFolder(true);
        return;
    }
    m_folders.Search(FolderState::SearchOpenFolder, GetSearchFilter());
}

void SearchBoxes::RefillTagBox()
{
    QV::TagCountMap counts;
    m_folders.CountTags(counts);
    const wxString typed = m_tagBox->GetValue();
    m_tagBox->Clear();
    for (const std::wstring& entry : MakeTagBoxEntries(std::move(counts)))
        m_tagBox->Append(entry);
    m_tagBox->ChangeValue(typed);
}

void SearchBoxes::OnTagChosen(const std::wstring& text)
{
    if (m_settings.AutoSelectTaggedImages)
        m_folders.SelectTagged(TagOfTagBoxText(text));
}
