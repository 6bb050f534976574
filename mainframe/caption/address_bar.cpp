#include "mainframe/caption/address_bar.h"

#include <algorithm>

#include <wx/bmpcbox.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/utils.h>

#include "base/wx/system_image_list.h"
#include "folder/folder_state.h"
#include "platform/wx/combo_entry_focus.h"
#include "platform/wx/combo_entry_icon.h"

namespace {

constexpr int kIconSize = 16;

// The icon drawn `indent` steps from the left of a transparent picture
// `levels` steps wide, so that every entry's text starts at the same place.
wxBitmap IndentedIcon(wxImageList* icons, int icon, int indent, int levels)
{
    const int width = kIconSize + levels * CAddressBarImpl::kIndentStep;
    wxImage picture(width, kIconSize);
    picture.SetAlpha();
    std::fill_n(picture.GetAlpha(), static_cast<std::size_t>(width) * kIconSize, static_cast<unsigned char>(0));
    if (icons == nullptr || icon < 0 || icon >= icons->GetImageCount())
        return wxBitmap(picture);
    wxImage glyph = icons->GetBitmap(icon).ConvertToImage();
    if (!glyph.IsOk())
        return wxBitmap(picture);
    if (!glyph.HasAlpha())
        glyph.InitAlpha();
    const int left = std::min(indent, levels) * CAddressBarImpl::kIndentStep;
    const int w = std::min(glyph.GetWidth(), kIconSize);
    const int h = std::min(glyph.GetHeight(), kIconSize);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            picture.SetRGB(left + x, y, glyph.GetRed(x, y), glyph.GetGreen(x, y), glyph.GetBlue(x, y));
            picture.SetAlpha(left + x, y, glyph.GetAlpha(x, y));
        }
    return wxBitmap(picture);
}

} // namespace

wxBitmapComboBox* CAddressBarImpl::CreateAddressBar(wxWindow* parent, FolderState& folders)
{
    m_folders = &folders;
    m_addressBar = new wxBitmapComboBox(parent, kAddressBarId, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                        nullptr, wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    m_addressBar->Bind(wxEVT_COMBOBOX_DROPDOWN, &CAddressBarImpl::OnAddressDropDown, this);
    m_addressBar->Bind(wxEVT_COMBOBOX, &CAddressBarImpl::OnAddressSelected, this);
    m_addressBar->Bind(wxEVT_CHAR_HOOK, &CAddressBarImpl::OnAddressKey, this);
    // The toolkit's own Enter (from the edit part) comes here as well.
    m_addressBar->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Navigate(); });
    // A click on the arrow leaves the keyboard in the edit part, where what is
    // typed next belongs, not with the window's shortcuts; and the list has
    // its entries before it drops down (an empty one would not).
    QV::Platform::KeepComboKeyboardInEntry(m_addressBar->GetHandle(), [this] {
        if (m_addressBar->IsListEmpty())
            FillList();
    });
    return m_addressBar;
}

void CAddressBarImpl::SetCurrent(const std::wstring& text, int icon)
{
    m_currentText = text;
    m_currentIcon = icon;
    if (m_addressBar == nullptr)
        return;
    m_addressBar->ChangeValue(text);
    // The open folder's icon before its path, as in the list.
    wxBitmap picture = IndentedIcon(QV::GetSystemImageList(true), icon, 0, 0);
    QV::Platform::SetComboEntryIcon(m_addressBar->GetHandle(), icon >= 0 ? picture.GetPixbuf() : nullptr);
}

void CAddressBarImpl::FillList()
{
    if (m_addressBar == nullptr || m_folders == nullptr)
        return;
    wxBusyCursor wait;
    const int open = m_list.Fill(m_folders->GetFolderItem());
    int levels = 0;
    for (const AddressEntry& entry : m_list.GetEntries())
        levels = std::max(levels, std::min(entry.indent, kMaxIndent));
    // Asked for after every icon index was given out, the list holds them all.
    wxImageList* icons = QV::GetSystemImageList(true);
    const wxString shown = m_addressBar->GetValue();
    m_addressBar->Clear();
    for (const AddressEntry& entry : m_list.GetEntries())
        m_addressBar->Append(entry.text, IndentedIcon(icons, entry.icon, entry.indent, levels));
    if (open >= 0)
        m_addressBar->SetSelection(open);
    else
        m_addressBar->ChangeValue(shown);
}

void CAddressBarImpl::Navigate()
{
    if (m_addressBar == nullptr || m_folders == nullptr)
        return;
    if (!NavigateAddress(*m_folders, m_addressBar->GetValue().ToStdWstring()))
        Beep();
}

void CAddressBarImpl::Beep()
{
    if (m_beep)
        m_beep();
    else
        wxBell();
}

void CAddressBarImpl::RestoreAddress()
{
    if (m_addressBar != nullptr)
        m_addressBar->ChangeValue(m_currentText);
}

void CAddressBarImpl::OnAddressDropDown(wxCommandEvent& event)
{
    FillList();
    event.Skip();
}

void CAddressBarImpl::OnAddressSelected(wxCommandEvent& event)
{
    const int index = event.GetSelection();
    if (m_folders == nullptr || index < 0 || index >= static_cast<int>(m_list.GetEntries().size()))
        return;
    // A copy: the list may be rebuilt while the folder opens.
    const QV::CShellItem item = m_list.GetEntries()[static_cast<std::size_t>(index)].item;
    if (!m_folders->OpenFolder(item)) {
        // A location that can no longer be listed (removed, unmounted).
        Beep();
        RestoreAddress();
    }
}

void CAddressBarImpl::OnAddressKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        Navigate();
        break;
    case WXK_ESCAPE:
        RestoreAddress();
        break;
    default:
        event.Skip();
        break;
    }
}
