// Drives a pop-up menu from a test: once GTK shows the menu, a timer closes
// it without a choice or activates one of its items, as a user would.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include <wx/menu.h>
#include <wx/timer.h>

#include "ui/wx/menu_command_id.h"

namespace QV::Test {

class PopupMenuDriver : public wxTimer {
public:
    // Acts on `menu` as soon as it is on the screen: `id` 0 closes it, any other
    // command id activates that item. `whileShown` runs first, with the menu up.
    PopupMenuDriver(wxMenu& menu, int id, std::function<void()> whileShown = {})
        : m_menu(menu), m_id(id), m_whileShown(std::move(whileShown))
    {
        Start(5);
    }

    void Notify() override
    {
        GtkWidget* widget = m_menu.m_menu;
        if (widget == nullptr || !gtk_widget_get_mapped(widget))
            return;
        Stop();
        shown = true;
        if (m_whileShown)
            m_whileShown();
        GtkMenuShell* shell = GTK_MENU_SHELL(widget);
        wxMenuItem* item = m_id != 0 ? m_menu.FindItem(MenuIdOfCommand(static_cast<UINT>(m_id))) : nullptr;
        if (item != nullptr && item->GetMenuItem() != nullptr)
            gtk_menu_shell_activate_item(shell, item->GetMenuItem(), TRUE);
        else
            gtk_menu_shell_cancel(shell);
    }

    bool shown = false;

    // Runs `track` (which shows the menu and returns once it has closed) until
    // the menu was seen on the screen: while another program on the display
    // holds the pointer, GTK cannot grab it and closes the menu at once. The
    // result of the last run.
    template <typename Track>
    auto TrackUntilShown(Track track)
    {
        auto result = track();
        for (int attempt = 1; !shown && attempt < kMaxAttempts; ++attempt)
            result = track();
        return result;
    }

private:
    static constexpr int kMaxAttempts = 200;

    wxMenu& m_menu;
    int m_id;
    std::function<void()> m_whileShown;
};

} // namespace QV::Test
