#include "platform/wx/print_preview_guard.h"

#include <algorithm>

#include <gtk/gtk.h>

#include "platform/glib_holders.h"

namespace QV::Platform {

// The toolkit's calls into the guard.
struct PrintPreviewGuardCallbacks {
    // Every print dialog of GTK asks its operation for a custom widget first:
    // the moment to watch the operation before its Preview can be pressed.
    static gboolean OnCreateCustomWidget(GSignalInvocationHint*, guint, const GValue* values, gpointer guard)
    {
        if (GObject* operation = G_OBJECT(g_value_get_object(&values[0])))
            static_cast<PrintPreviewGuard*>(guard)->Watch(operation);
        return TRUE;  // stays installed
    }

    // Connected after the toolkit's own handlers: answering true keeps GTK's
    // preview (the PDF file and the previewer) from running. The library
    // insists on a drawing context for the pages it lays out meanwhile; a
    // pixel's worth is enough, since no page is drawn.
    static gboolean OnPreview(GtkPrintOperation*, GtkPrintOperationPreview* preview, GtkPrintContext* context,
                              GtkWindow*, gpointer guard)
    {
        if (PrintPreviewGuard::HasPreviewer())
            return FALSE;
        static_cast<PrintPreviewGuard*>(guard)->Refuse();
        if (gtk_print_context_get_cairo_context(context) == nullptr) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
            cairo_t* cairo = cairo_create(surface);
            gtk_print_context_set_cairo_context(context, cairo, 72, 72);
            cairo_destroy(cairo);
            cairo_surface_destroy(surface);
        }
        g_signal_connect(preview, "ready", G_CALLBACK(&PrintPreviewGuardCallbacks::OnReady), guard);
        return TRUE;
    }

    // The pages are laid out: the preview ends without a page drawn, which
    // ends the print operation.
    static void OnReady(GtkPrintOperationPreview* preview, GtkPrintContext*, gpointer)
    {
        gtk_print_operation_preview_end_preview(preview);
    }

    static void OnOperationGone(gpointer guard, GObject* operation)
    {
        auto& watched = static_cast<PrintPreviewGuard*>(guard)->m_operations;
        watched.erase(std::remove(watched.begin(), watched.end(), operation), watched.end());
    }
};

PrintPreviewGuard::PrintPreviewGuard()
{
    // The signal is known once the class exists.
    gpointer type = g_type_class_ref(GTK_TYPE_PRINT_OPERATION);
    m_signal = g_signal_lookup("create-custom-widget", GTK_TYPE_PRINT_OPERATION);
    g_type_class_unref(type);
    if (m_signal != 0)
        m_hook = g_signal_add_emission_hook(m_signal, 0, &PrintPreviewGuardCallbacks::OnCreateCustomWidget, this,
                                            nullptr);
}

PrintPreviewGuard::~PrintPreviewGuard()
{
    if (m_hook != 0)
        g_signal_remove_emission_hook(m_signal, m_hook);
    for (GObject* operation : m_operations) {
        g_signal_handlers_disconnect_by_data(operation, this);
        g_object_weak_unref(operation, &PrintPreviewGuardCallbacks::OnOperationGone, this);
    }
}

void PrintPreviewGuard::Watch(GObject* operation)
{
    if (std::find(m_operations.begin(), m_operations.end(), operation) != m_operations.end())
        return;
    m_operations.push_back(operation);
    g_object_weak_ref(operation, &PrintPreviewGuardCallbacks::OnOperationGone, this);
    g_signal_connect(operation, "preview", G_CALLBACK(&PrintPreviewGuardCallbacks::OnPreview), this);
}

std::string PrintPreviewGuard::PreviewerProgram()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr)
        return {};
    gchar* command = nullptr;
    g_object_get(settings, "gtk-print-preview-command", &command, nullptr);
    const GCharPtr owned(command);
    gint count = 0;
    gchar** words = nullptr;
    if (command == nullptr || !g_shell_parse_argv(command, &count, &words, nullptr))
        return {};
    const GStrvPtr owner(words);
    return count > 0 ? words[0] : std::string();
}

bool PrintPreviewGuard::HasPreviewer()
{
    const std::string program = PreviewerProgram();
    return !program.empty() && GCharPtr(g_find_program_in_path(program.c_str())) != nullptr;
}

} // namespace QV::Platform
