/*
 * Turns the entries of a CShellMenu into a wxMenu and reports the user's choice both as a return
 * value and as a queued wxEVT_MENU event. The constructor builds the menu up front, mapping
 * command ids to menu ids; Track then runs it through TrackPopupMenuAt, which maps the chosen id
 * back. Location entries also get a GTK style class, whose CSS rule is installed for the default
 * screen on first use.
 */
#include "ui/wx/shell_menu_popup.h"

#include <gtk/gtk.h>

#include <wx/imaglist.h>

#include "base/wx/system_image_list.h"
#include "ui/wx/menu_command_id.h"
#include "ui/wx/track_popup_menu.h"

namespace QV {

namespace {

constexpr char kLocationClass[] = "qv-shell-location";

// Location entries keep kShellMenuItemMinHeight whatever the theme's menus
// measure: a style class that one screen-wide rule sizes.
void InstallLocationStyle()
{
    // Set at the very end, so a call made while there is no default screen leaves it false and a
    // later popup tries again.
    static bool installed = false;
    GdkScreen* screen = gdk_screen_get_default();
    if (installed || screen == nullptr)
        return;
    GtkCssProvider* provider = gtk_css_provider_new();
    // Appended in place: GCC 12 warns of a false overflow in the temporaries
    // of a chain of additions.
    std::string css = "menuitem.";
    css += kLocationClass;
    css += " { min-height: ";
    css += std::to_string(kShellMenuItemMinHeight);
    css += "px; }";
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider, so the one from gtk_css_provider_new can
    // go.
    g_object_unref(provider);
    installed = true;
}

} // namespace

wxString MenuLabelText(const std::wstring& text)
{
    wxString label(text);
    label.Replace("&", "&&");
    return label;
}

ShellMenuPopup::ShellMenuPopup(const CShellMenu& menu) : m_menu(std::make_unique<wxMenu>())
{
    InstallLocationStyle();
    wxImageList* icons = GetSystemImageList(true);
    for (const CShellMenu::Entry& entry : menu.GetEntries()) {
        switch (entry.kind) {
        case CShellMenu::Kind::Separator:
            m_menu->AppendSeparator();
            break;
        case CShellMenu::Kind::Command:
            m_menu->Append(MenuIdOfCommand(entry.id), MenuLabelText(entry.text));
            break;
        case CShellMenu::Kind::Location: {
            auto* item = new wxMenuItem(m_menu.get(), MenuIdOfCommand(entry.id), MenuLabelText(entry.text));
            // An entry without an item gets -1, which the range test below turns into an entry
            // without an icon.
            const int icon = entry.item ? entry.item->icon : -1;
            if (icons != nullptr && icon >= 0 && icon < icons->GetImageCount())
                item->SetBitmap(icons->GetBitmap(icon));
            // The menu takes ownership of the item here. The GTK widget is created by this call,
            // so the bitmap is set before it and the style class added after it.
            m_menu->Append(item);
            if (GtkWidget* widget = item->GetMenuItem())
                gtk_style_context_add_class(gtk_widget_get_style_context(widget), kLocationClass);
            break;
        }
        }
    }
}

UINT ShellMenuPopup::Track(wxWindow& owner, int x, int y)
{
    const int id = TrackPopupMenuAt(*m_menu, POINT{x, y}, owner);
    if (id != 0) {
        // On the heap because QueueEvent takes ownership of the event and deletes it after it was
        // handled.
        auto* command = new wxCommandEvent(wxEVT_MENU, id);
        command->SetEventObject(&owner);
        owner.GetEventHandler()->QueueEvent(command);
    }
    return static_cast<UINT>(id);
}

} // namespace QV
