// The main window's address bar: an editable combo box (control 127) whose
// edit part shows the open folder's path and whose list, rebuilt on every
// drop-down, shows the shell namespace around the open folder as an indented
// tree with icons. Picking an entry opens it; Enter opens what the text names
// (a path, "..", a sub-folder's name), a text that names no location beeps;
// Escape puts the shown location's text back. CMainFrame is its owner and
// writes the edit part whenever another folder opens. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "mainframe/caption/address_list.h"

class FolderState;
class wxBitmapComboBox;
class wxCommandEvent;
class wxKeyEvent;
class wxWindow;

class CAddressBarImpl {
public:
    static constexpr int kAddressBarId = 127;
    // Pixels each indent level moves an entry's icon to the right.
    static constexpr int kIndentStep = 10;
    // Deeper entries are drawn at this indent.
    static constexpr int kMaxIndent = 12;

    CAddressBarImpl() = default;
    CAddressBarImpl(const CAddressBarImpl&) = delete;
    CAddressBarImpl& operator=(const CAddressBarImpl&) = delete;
    virtual ~CAddressBarImpl() = default;

    // The combo box as a child of `parent`, over the folder document (which
    // outlives it).
    wxBitmapComboBox* CreateAddressBar(wxWindow* parent, FolderState& folders);
    wxBitmapComboBox* GetAddressBar() const { return m_addressBar; }

    // Writes the edit part: the text and its icon (an index in the system
    // small-icon list).
    void SetCurrent(const std::wstring& text, int icon);
    const std::wstring& GetCurrentText() const { return m_currentText; }
    int GetCurrentIcon() const { return m_currentIcon; }

    // The list around the open folder, the open folder's entry selected.
    void FillList();
    const AddressList& GetAddressList() const { return m_list; }
    // Opens what the edit text names; beeps when it names no location.
    void Navigate();
    // The edit part shows the current location's text again.
    void RestoreAddress();

    // What a text that names no location does (the system bell unless replaced).
    void SetAddressBeep(std::function<void()> beep) { m_beep = std::move(beep); }

private:
    void Beep();
    void OnAddressDropDown(wxCommandEvent& event);
    void OnAddressSelected(wxCommandEvent& event);
    void OnAddressKey(wxKeyEvent& event);

    wxBitmapComboBox* m_addressBar = nullptr;
    FolderState* m_folders = nullptr;
    AddressList m_list;
    std::wstring m_currentText;
    int m_currentIcon = -1;
    std::function<void()> m_beep;
};

// The owner T gives `GetState()`, the application state whose folder
// document the bar shows and opens.
template <class T>
class CAddressBar : public CAddressBarImpl {
public:
    wxBitmapComboBox* CreateAddressBar(wxWindow* parent)
    {
        return CAddressBarImpl::CreateAddressBar(parent, static_cast<T*>(this)->GetState().GetFolderState());
    }
};
