// The browser control under the test display: the keys typed into it reach
// its page before the window's shortcuts (wxEVT_CHAR_HOOK), and the window
// sees only those the page leaves alone. Key presses are dispatched to the
// window as GTK dispatches them, with the focus set within the window, so the
// display's active window does not matter; a page script tells what the page saw.
#include "web/wx/web_browser.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/webview.h>

#include <string>
#include <vector>

#include "base/wx/wait_for.h"

namespace {

// Takes "a" for itself; every key it sees goes into the title.
constexpr const char* kKeysPage =
    "<html><head><script>\n"
    "var seen = '';\n"
    "document.addEventListener('keydown', function (event) {\n"
    "  seen += event.key;\n"
    "  if (event.key == 'a') event.preventDefault();\n"
    "  document.title = 'seen ' + seen;\n"
    "});\n"
    "window.addEventListener('load', function () { document.title = 'ready'; });\n"
    "</script></head><body>keys</body></html>";

// A press and release of the key as GTK dispatches them to the window.
void Type(wxFrame& frame, guint keyval, guint32 time)
{
    GdkDisplay* display = gtk_widget_get_display(frame.GetHandle());
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(frame.GetHandle())));
        event->key.keyval = keyval;
        event->key.hardware_keycode = count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
        event->key.time = time;
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    g_free(keys);
}

TEST(CreateWebBrowser, ThePageHasTheFirstGoAtAKeyAndTheWindowGetsWhatItLeavesAlone)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "browser keys", wxDefaultPosition, wxSize(400, 300));
    wxWebView* browser = QV::CreateWebBrowser(frame);
    std::string title;
    std::vector<char> windowKeys;
    browser->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, [&](wxWebViewEvent& event) { title = event.GetString().utf8_string(); });
    frame->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
        windowKeys.push_back(static_cast<char>(event.GetKeyCode()));
        event.Skip();
    });
    frame->Show();
    browser->SetPage(kKeysPage, "about:blank");
    ASSERT_TRUE(QV::Test::WaitFor([&] { return title == "ready"; })) << title;
    // The focus within the window, as a click into the page leaves it.
    GtkWidget* page = GTK_WIDGET(browser->GetNativeBackend());
    gtk_widget_grab_focus(page);
    ASSERT_EQ(gtk_window_get_focus(GTK_WINDOW(frame->GetHandle())), page);

    Type(*frame, GDK_KEY_a, 1001);
    Type(*frame, GDK_KEY_b, 1002);
    // The page leaves "b" alone, so the window gets it, after the page saw it.
    ASSERT_TRUE(QV::Test::WaitFor([&] { return !windowKeys.empty() && title == "seen ab"; })) << title;
    EXPECT_EQ(windowKeys, std::vector<char>{'B'}) << "the page took \"a\"";
    frame->Destroy();
}

} // namespace
