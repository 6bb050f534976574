#include "platform/wx/combo_entry_focus.h"

#include <gtk/gtk.h>

#include <utility>

namespace QV::Platform {
namespace {

constexpr char kBeforeListKey[] = "qv-before-list";
constexpr char kArrowGestureKey[] = "qv-arrow-gesture";

// The first toggle button below the widget, internal children included (the
// arrow sits in a box of the combo's own).
void FindToggleButton(GtkWidget* child, gpointer found)
{
    auto* button = static_cast<GtkWidget**>(found);
    if (*button != nullptr)
        return;
    if (GTK_IS_TOGGLE_BUTTON(child)) {
        *button = child;
        return;
    }
    if (GTK_IS_CONTAINER(child))
        gtk_container_forall(GTK_CONTAINER(child), FindToggleButton, found);
}

// Seen before the arrow's own handling, which drops the list down.
void OnArrowPressed(GtkGestureMultiPress*, gint, gdouble, gdouble, gpointer data)
{
    GtkWidget* combo = static_cast<GtkWidget*>(data);
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo));
    if (entry != nullptr && !gtk_widget_has_focus(entry))
        gtk_widget_grab_focus(entry);
    if (auto* beforeList = static_cast<std::function<void()>*>(g_object_get_data(G_OBJECT(combo), kBeforeListKey));
        beforeList != nullptr && *beforeList)
        (*beforeList)();
}

void DeleteBeforeList(gpointer data) { delete static_cast<std::function<void()>*>(data); }

} // namespace

void* ComboArrowButton(void* combo)
{
    GtkWidget* widget = static_cast<GtkWidget*>(combo);
    if (widget == nullptr || !GTK_IS_COMBO_BOX(widget) || !gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget)))
        return nullptr;
    GtkWidget* button = nullptr;
    // The arrow is an internal child, which only forall visits.
    gtk_container_forall(GTK_CONTAINER(widget), FindToggleButton, &button);
    return button;
}

void KeepComboKeyboardInEntry(void* combo, std::function<void()> beforeList)
{
    auto* button = static_cast<GtkWidget*>(ComboArrowButton(combo));
    if (button == nullptr)
        return;
    GtkWidget* widget = static_cast<GtkWidget*>(combo);
    // GTK leaves the arrow of an empty list insensitive, deaf to clicks: the
    // list is filled when it drops down, so it is empty until then.
    gtk_combo_box_set_button_sensitivity(GTK_COMBO_BOX(widget), GTK_SENSITIVITY_ON);
    // The combo box gives its arrow the keyboard as the list drops down
    // unless told not to; the arrow itself takes it on a click.
    gtk_widget_set_focus_on_click(widget, FALSE);
    gtk_widget_set_focus_on_click(button, FALSE);
    g_object_set_data_full(G_OBJECT(widget), kBeforeListKey, new std::function<void()>(std::move(beforeList)),
                           DeleteBeforeList);
    // In the capture phase: the arrow's own press handling drops the list
    // down, and the entries must be there by then.
    GtkGesture* press = gtk_gesture_multi_press_new(button);
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), GDK_BUTTON_PRIMARY);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
    g_signal_connect(press, "pressed", G_CALLBACK(OnArrowPressed), widget);
    // The button keeps its gesture as long as it lives.
    g_object_set_data_full(G_OBJECT(button), kArrowGestureKey, press, g_object_unref);
}

} // namespace QV::Platform
