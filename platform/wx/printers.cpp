/*
 * Asks GTK whether it lists a printer, and measures its default paper.
 */
#include "platform/wx/printers.h"

#include <cmath>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

namespace QV::Platform {
namespace {

gboolean CountPrinter(GtkPrinter*, gpointer count)
{
    ++*static_cast<int*>(count);
    return TRUE;  // one is enough
}

} // namespace

bool HasPrinter()
{
    int count = 0;
    // The final TRUE blocks until enumeration ends, so the local count outlives its callbacks.
    gtk_enumerate_printers(&CountPrinter, &count, nullptr, TRUE);
    return count > 0;
}

SIZE DefaultPaperSize()
{
    GtkPaperSize* paper = gtk_paper_size_new(nullptr);
    // Rounded, not cut: 210 mm by 297 mm gives 2100 by 2970.
    const SIZE size{static_cast<LONG>(std::lround(gtk_paper_size_get_width(paper, GTK_UNIT_MM) * 10)),
                    static_cast<LONG>(std::lround(gtk_paper_size_get_height(paper, GTK_UNIT_MM) * 10))};
    gtk_paper_size_free(paper);
    return size;
}

} // namespace QV::Platform
