/*
 * Lets a chooser function name an application and passes its id, with the file's path, to the
 * launcher. OpenWith knows the chooser only as a function, so the GTK dialog is just one possible
 * source of the id.
 */
#include "base/wx/open_with.h"

#include <cstdio>

#include <gtk/gtk.h>
#include <wx/window.h>

#include "platform/app_launch.h"
#include "platform/text.h"

namespace QV {
namespace {

GtkWindow* TopLevelOf(wxWindow* owner)
{
    if (owner == nullptr || owner->GetHandle() == nullptr)
        return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(owner->GetHandle());
    // The topmost ancestor need not be a window, as for a widget not yet placed in one; the dialog
    // then gets no parent.
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

std::optional<std::string> RunAppChooserDialog(wxWindow* owner, const std::wstring& path)
{
    GFile* file = g_file_new_for_commandline_arg(Platform::WideToFileName(path).c_str());
    GtkWidget* dialog = gtk_app_chooser_dialog_new(TopLevelOf(owner), GTK_DIALOG_MODAL, file);
    // The dialog holds its own reference to the file, so this one can go.
    g_object_unref(file);
    std::optional<std::string> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        if (GAppInfo* application = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog))) {
            // An application without a desktop entry cannot be started by id.
            if (const char* id = g_app_info_get_id(application))
                chosen = id;
            else
                std::fprintf(stderr, "Open With: the chosen application has no desktop entry\n");
            // The id belongs to the application object; it was copied into the string before this
            // reference is given up.
            g_object_unref(application);
        }
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

} // namespace

ApplicationChooser AppChooserDialog() { return RunAppChooserDialog; }

bool OpenWith(wxWindow* owner, const std::wstring& path, const ApplicationChooser& choose)
{
    const std::optional<std::string> application = choose(owner, path);
    // Without a choice the launcher is not called.
    return application && Platform::LaunchApplicationWithFile(*application, path);
}

} // namespace QV
