/*
 * Sets or clears the leading icon of the entry inside a GTK combo box.
 */
#include "platform/wx/combo_entry_icon.h"

#include <gtk/gtk.h>

namespace QV::Platform {

void SetComboEntryIcon(void* combo, void* pixbuf)
{
    GtkWidget* widget = static_cast<GtkWidget*>(combo);
    if (widget == nullptr || !GTK_IS_COMBO_BOX(widget) || !gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget)))
        return;
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(widget));
    // The entry takes its own reference to the pixbuf, so the caller's reference remains the
    // caller's to release.
    if (entry != nullptr && GTK_IS_ENTRY(entry))
        gtk_entry_set_icon_from_pixbuf(GTK_ENTRY(entry), GTK_ENTRY_ICON_PRIMARY, static_cast<GdkPixbuf*>(pixbuf));
}

} // namespace QV::Platform
