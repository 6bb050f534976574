// The navigation popup of an image window: a borderless window over the
// window's navigation button showing the whole image small, with a focus
// rectangle on the part the window shows. It holds the mouse from the press
// on the button: dragging moves the rectangle and scrolls the window live;
// releasing the button, Escape or another window taking the mouse closes it.
// It runs on the program's event loop (no loop of its own): opening returns at
// once, and the popup destroys itself once closed. UI thread only.
#pragma once

#include <memory>

#include <wx/popupwin.h>
#include <wx/weakref.h>

#include "browser/image_navigation.h"
#include "browser/image_window.h"
#include "imaging/image.h"

class ImageNavigationPopup : public wxPopupWindow {
public:
    // The popup over the anchor (screen coordinates) for the window, showing
    // its document's preview; Open shows it.
    ImageNavigationPopup(wxWindow* parent, CImageWindowBase& window, const QV::Image& preview, const RECT& anchor);
    ~ImageNavigationPopup() override;

    // Shows the popup and takes the mouse; until it closes, the keys of the
    // whole program come to it (on the desktop the popup is never the focused
    // window). The drag starts at the cursor.
    void Open();
    // Closes the popup once the current event is done, as the release,
    // Escape and the lost capture do.
    void PostClose();

    const ImageNavigationLayout& GetLayout() const { return m_layout; }
    // Closed: hidden, the mouse and the keys given back (or, while another
    // window holds the mouse over it, given back when that window lets go).
    bool IsClosed() const { return m_closed; }
    // A drag step at the cursor, in popup client coordinates.
    void DragTo(const POINT& cursor);
    // A key while the popup is open: Escape scrolls the window once more to
    // where it is and closes; other keys do nothing.
    void OnKeyDown(int keyCode);

private:
    class EventFilter;

    void OnPaint(wxPaintEvent& event);
    void Finish();
    // Gives the mouse back when this window holds it; true when it is no
    // longer anywhere in the toolkit's capture stack.
    bool ReleaseCapture();
    void CheckCapture();

    CImageWindowBase& m_window;
    QV::Image m_preview;
    ImageNavigationLayout m_layout;
    std::unique_ptr<EventFilter> m_filter;
    // The popup took the mouse and has not given it back; the toolkit keeps
    // it on its capture stack until then, and a window on the stack must not
    // be destroyed.
    bool m_captured = false;
    bool m_closed = false;
    bool m_closePosted = false;
};

// Opens the navigation popup of the window (its wx window `owner`) over the
// anchor, a screen rectangle, and returns at once; empty when nothing opens
// (the document has no preview). The reference empties when the popup is gone.
wxWeakRef<ImageNavigationPopup> OpenImageNavigation(wxWindow& owner, CImageWindowBase& window, const RECT& anchor);

template <class T>
class CImageNavigation {
public:
    // Opens the popup for the owner (a wxWindow deriving from
    // CImageWindowImpl<T>) at the anchor; see OpenImageNavigation.
    static wxWeakRef<ImageNavigationPopup> Run(T& owner, const RECT& anchor)
    {
        return OpenImageNavigation(owner, owner, anchor);
    }
};
