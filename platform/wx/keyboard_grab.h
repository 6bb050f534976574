// A window that takes the keys pressed in the program's other windows while
// it shows, as a modal window does, without a modal loop: a window that works
// on the user-interface thread and keeps its owner disabled meanwhile (a job's
// progress window) sees a key aimed at the disabled owner instead of the key
// being lost.
#pragma once

typedef struct _GtkWidget GtkWidget;

namespace QV::Platform {

class KeyboardGrab {
public:
    // The window's own widget (wxWindow::GetHandle); nothing for null.
    explicit KeyboardGrab(GtkWidget* window);
    ~KeyboardGrab();
    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;

    // Whether the key being handled was pressed at another of the program's
    // windows and reached this one through the grab.
    bool IsCurrentKeyRedirected() const;

private:
    GtkWidget* m_widget = nullptr;
};

} // namespace QV::Platform
