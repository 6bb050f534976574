/*
 * Reads and sets the name, folder and file type of a wxFileDialog by calling GTK on the dialog's
 * own widget, converting between wide strings and GTK's bytes on the way. Strings and list cells
 * that GTK hands over are freed here once used. ChooserFilterWatch listens on the same widget and
 * passes filter changes to a callback.
 */
#include "formats/wx/file_chooser.h"

#include <gtk/gtk.h>
#include <wx/filedlg.h>

#include <utility>

#include "platform/text.h"

namespace QV {
namespace {

GtkFileChooser* Chooser(wxFileDialog& dialog)
{
    // On GTK the toolkit's file dialog is the chooser dialog itself.
    return GTK_FILE_CHOOSER(dialog.GetHandle());
}

} // namespace

std::wstring GetChooserName(wxFileDialog& dialog)
{
    gchar* name = gtk_file_chooser_get_current_name(Chooser(dialog));
    std::wstring text = name != nullptr ? Platform::Utf8ToWide(name) : std::wstring();
    // The copy is the caller's to free; g_free accepts null.
    g_free(name);
    return text;
}

void SetChooserName(wxFileDialog& dialog, const std::wstring& name)
{
    gtk_file_chooser_set_current_name(Chooser(dialog), Platform::WideToUtf8(name).c_str());
}

bool SetChooserFolder(wxFileDialog& dialog, const std::wstring& folder)
{
    return gtk_file_chooser_set_current_folder(Chooser(dialog), Platform::WideToFileName(folder).c_str()) != FALSE;
}

std::wstring GetChooserPath(wxFileDialog& dialog)
{
    gchar* path = gtk_file_chooser_get_filename(Chooser(dialog));
    std::wstring text = path != nullptr ? Platform::FileNameToWide(path) : std::wstring();
    g_free(path);
    return text;
}

int GetChooserFilterPosition(wxFileDialog& dialog)
{
    GtkFileChooser* chooser = Chooser(dialog);
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    // g_slist_index also gives -1 for a filter not in the list, so that case returns 0 too; the
    // third filter has index 2 and returns 3.
    const int index = current != nullptr ? g_slist_index(filters, current) : -1;
    g_slist_free(filters);
    return index + 1;
}

void SetChooserFilterPosition(wxFileDialog& dialog, int position)
{
    GtkFileChooser* chooser = Chooser(dialog);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    // Position 0 wraps to the largest guint, past the list's end, so the lookup gives null and the
    // choice stays.
    if (auto* filter = static_cast<GtkFileFilter*>(g_slist_nth_data(filters, static_cast<guint>(position - 1))))
        gtk_file_chooser_set_filter(chooser, filter);
    // Frees only the list; the filters still belong to the chooser.
    g_slist_free(filters);
}

ChooserFilterWatch::ChooserFilterWatch(wxFileDialog& dialog, std::function<void()> changed)
    : m_chooser(Chooser(dialog)), m_changed(std::move(changed))
{
    // Connected after the toolkit's own handler, so that the name this one
    // writes is the one that stays.
    m_handler = g_signal_connect(m_chooser, "notify::filter", G_CALLBACK(OnNotify), this);
}

// The handler holds a bare pointer to this object, so it must not outlive it.
ChooserFilterWatch::~ChooserFilterWatch() { g_signal_handler_disconnect(m_chooser, m_handler); }

void ChooserFilterWatch::OnNotify(void*, void*, void* self) { static_cast<ChooserFilterWatch*>(self)->m_changed(); }

} // namespace QV
