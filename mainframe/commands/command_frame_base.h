// The main frame's command part: its command map with the dispatch of every
// menu, toolbar, accelerator and control command (the active view's map
// first, then the frame's), the menu bar made from the main menu, the name
// table of menu texts, and the update-UI states applied to toolbars at once
// and to menus as they open. T is the frame: a window that answers
// GetActiveCommandMap() (null while no view is active). UI thread only.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/textentry.h>
#include <wx/window.h>

#include "base/property_archive.h"
#include "mainframe/commands/command_router.h"
#include "mainframe/commands/command_table.h"
#include "mainframe/commands/menu_texts.h"
#include "platform/menu_resource.h"
#include "ui/accelerator_table.h"
#include "ui/wx/command_bar_ctrl.h"
#include "ui/wx/menu_command_id.h"
#include "ui/wx/menu_resource_wx.h"

// The menu resources of the frame.
constexpr UINT kMainMenuResource = 100;
constexpr UINT kToolbarTextsMenuResource = 312;

template <class T>
class CommandFrameBase {
public:
    CommandFrameBase() : m_router([this] { return static_cast<T*>(this)->GetActiveCommandMap(); }) {}
    CommandFrameBase(const CommandFrameBase&) = delete;
    CommandFrameBase& operator=(const CommandFrameBase&) = delete;

    CommandRouter& GetCommandRouter() { return m_router; }
    CommandMap& GetFrameCommandMap() { return m_router.GetFrameCommands(); }

    // The frame's commands reach their objects: menu and toolbar commands
    // and accelerators, and button clicks of controls whose id a map holds.
    // Controls made without an id of their own take ids from the toolkit's
    // automatic range, where the menus' shifted commands also lie: their
    // clicks are never taken for commands.
    void BindCommandEvents()
    {
        T& frame = *static_cast<T*>(this);
        frame.Bind(wxEVT_MENU, &CommandFrameBase::OnCommandEvent, this);
        frame.Bind(wxEVT_BUTTON, &CommandFrameBase::OnCommandEvent, this, 1, QV::kFirstShiftedCommand - 1);
        frame.Bind(wxEVT_CHILD_FOCUS, &CommandFrameBase::OnChildFocus, this);
    }

    // The menu bar as a child of `parent` with the main menu, the name table
    // over the main menu and the toolbar texts, the command pictures and the
    // update-UI map. The frame registers its window commands before.
    QuorvandaleCommandBarCtrl* CreateCommandBar(wxWindow* parent)
    {
        m_mainMenu = QV::Platform::LoadMenuResource(kMainMenuResource);
        m_toolbarTexts = QV::Platform::LoadMenuResource(kToolbarTextsMenuResource);
        m_menuBar = new QuorvandaleCommandBarCtrl(parent);
        // The pictures' table first, so that each item is made with its
        // picture rather than taken out and put back to take it.
        m_menuBar->commandImages = MakeCommandImageTable();
        m_menuBar->UpdateCommandImages();
        const QV::CommandPicture picture = [bar = m_menuBar](UINT id) { return bar->CommandPicture(id); };
        for (const QV::Platform::MenuResourceItem& item : m_mainMenu)
            if (item.IsPopup())
                m_menuBar->AddMenu(item.text, QV::MakeMenu(item.items, IsCheckableCommand, picture).release());
        m_menuBar->onMenuOpening = [this](wxMenu& menu) { ApplyMenuStates(menu); };
        BuildNameTable();
        m_router.GetUpdateUI().SetMap(MakeUpdateUIMap(m_mainMenu));
        return m_menuBar;
    }
    QuorvandaleCommandBarCtrl* GetCommandBar() const { return m_menuBar; }

    // The name table afresh: the main menu's texts, then the toolbar texts.
    void BuildNameTable()
    {
        CommandNameTable& names = m_router.GetNameTable();
        names.Clear();
        names.BuildNameTable(m_mainMenu);
        names.BuildNameTable(m_toolbarTexts);
    }
    const CommandNameTable& GetNameTable() { return m_router.GetNameTable(); }
    std::wstring GetCommandText(UINT id) const { return ::GetCommandText(m_mainMenu, m_toolbarTexts, id); }

    // A toolbar whose buttons follow the states (until removed).
    void AddUpdateToolbar(IUpdateUIToolbar& toolbar) { m_toolbars.push_back(&toolbar); }
    void RemoveUpdateToolbar(IUpdateUIToolbar& toolbar)
    {
        m_toolbars.erase(std::remove(m_toolbars.begin(), m_toolbars.end(), &toolbar), m_toolbars.end());
    }

    // Recomputes every state; the toolbars take their changes at once.
    void UpdateCommandStates()
    {
        m_router.UpdateCommandStates();
        ApplyToolbarStates();
    }
    // The same, only when the states were marked stale or a command map
    // changed since the last update.
    void UpdateStaleCommandStates()
    {
        if (m_router.UpdateStaleCommandStates())
            ApplyToolbarStates();
    }
    void MarkCommandStatesStale() { m_router.MarkCommandStatesStale(); }
    // Every toolbar button is rewritten at the next update.
    void MarkAllCommandStates() { m_router.MarkAllCommandStates(); }

    // The keyboard shortcuts: the user's table from the section "Keys" of
    // `archive` (null: none) by command name, else the built-in table. The
    // name table is made afresh first so that stored names resolve.
    void LoadShortcuts(QV::IPropertyArchive* archive)
    {
        BuildNameTable();
        std::optional<QV::AcceleratorTable> stored;
        if (archive != nullptr)
            stored = QV::AcceleratorTable::ReadKeys(*archive, [this](const std::wstring& name) -> std::optional<WORD> {
                const std::optional<UINT> id = GetNameTable().Find(name);
                return id ? std::optional<WORD>(static_cast<WORD>(*id)) : std::nullopt;
            });
        SetShortcuts(stored ? *stored : QV::AcceleratorTable::Default());
    }
    // The frame translates keys with `table` from now on, and the menus show it.
    void SetShortcuts(QV::AcceleratorTable table)
    {
        m_shortcuts = std::move(table);
        ApplyShortcuts();
        UpdateMenuTexts();
    }
    const QV::AcceleratorTable& GetShortcuts() const { return m_shortcuts; }
    // Keys typed into a text box are the box's own (Escape aside, which the
    // frame sees first): while one has the focus the frame translates no
    // keys, or the shortcuts without Ctrl or Alt would take its letters.
    bool AreShortcutsSuspended() const { return m_shortcutsSuspended; }
    // Every item of the menu bar's menus gets a fresh mnemonic and the names
    // of the keys that reach its command.
    void UpdateMenuTexts()
    {
        if (m_menuBar == nullptr)
            return;
        QV::Platform::MenuResource texts = m_mainMenu;
        ::UpdateMenuTexts(texts, m_shortcuts.GetEntries());
        int index = 0;
        for (const QV::Platform::MenuResourceItem& item : texts)
            if (item.IsPopup() && index < m_menuBar->GetButtonCount())
                RelabelMenu(*m_menuBar->GetMenu(index++), item.items);
    }

    // A menu about to open takes the states of its commands; commands
    // without an update-UI entry keep their items as they are.
    void ApplyMenuStates(wxMenu& menu)
    {
        const UpdateUIState& states = m_router.GetUpdateUI();
        QV::ApplyCommandStates(menu, [&states](UINT id, bool& enabled, bool& checked) {
            if (!states.HasEntry(id))
                return false;
            enabled = states.IsEnabled(id);
            checked = states.IsChecked(id);
            return true;
        });
        m_router.GetUpdateUI().TakeChanges(UPDUI_MENUPOPUP | UPDUI_MENUBAR, [](UINT, bool, bool) {});
    }

    // A pop-up menu at a screen point with current states; the chosen
    // command reaches the frame as a command event. 0 when there is no menu.
    int TrackPopupMenuWithStates(wxMenu* menu, UINT flags, int x, int y)
    {
        UpdateCommandStates();
        if (menu == nullptr || m_menuBar == nullptr)
            return 0;
        return m_menuBar->DoTrackPopupMenu(*menu, flags, x, y);
    }

private:
    void ApplyToolbarStates()
    {
        m_router.GetUpdateUI().TakeChanges(UPDUI_TOOLBAR, [this](UINT id, bool enabled, bool checked) {
            for (IUpdateUIToolbar* toolbar : m_toolbars)
                toolbar->SetCommandState(id, enabled, checked);
        });
    }

    // The menu was made from `items`, one item for each.
    static void RelabelMenu(wxMenu& menu, const std::vector<QV::Platform::MenuResourceItem>& items)
    {
        const wxMenuItemList& menuItems = menu.GetMenuItems();
        std::size_t i = 0;
        for (wxMenuItem* menuItem : menuItems) {
            if (i == items.size())
                break;
            const QV::Platform::MenuResourceItem& item = items[i++];
            if (menuItem->IsSeparator() || item.separator)
                continue;
            menuItem->SetItemLabel(QV::ToolkitMenuLabel(item.text));
            if (wxMenu* sub = menuItem->GetSubMenu())
                RelabelMenu(*sub, item.items);
        }
    }

    void ApplyShortcuts()
    {
        static_cast<T*>(this)->SetAcceleratorTable(m_shortcutsSuspended ? wxNullAcceleratorTable
                                                                        : MakeWxAcceleratorTable(m_shortcuts.GetEntries()));
    }

    void OnChildFocus(wxChildFocusEvent& event)
    {
        event.Skip();
        const bool textBox = dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()) != nullptr;
        if (textBox != m_shortcutsSuspended) {
            m_shortcutsSuspended = textBox;
            ApplyShortcuts();
        }
    }

    void OnCommandEvent(wxCommandEvent& event)
    {
        // Only the command's id counts, whichever kind of event carried it.
        if (!m_router.DispatchCommand(QV::CommandOfMenuId(event.GetId()) & 0xFFFF))
            event.Skip();
    }

    CommandRouter m_router;
    QV::Platform::MenuResource m_mainMenu;
    QV::Platform::MenuResource m_toolbarTexts;
    QuorvandaleCommandBarCtrl* m_menuBar = nullptr;
    std::vector<IUpdateUIToolbar*> m_toolbars;
    QV::AcceleratorTable m_shortcuts;
    bool m_shortcutsSuspended = false;
};
