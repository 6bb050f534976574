// The navigation popup of an image window: a borderless window over the
// window's navigation button showing the whole image small, with a focus
// rectangle on the part the window shows. It holds the mouse from the press
// on the button: dragging moves the rectangle and scrolls the window live;
// releasing the button, Escape or another window taking the mouse closes it.
// UI thread only.
#pragma once

#include <memory>

#include <wx/evtloop.h>
#include <wx/popupwin.h>

#include "browser/image_navigation.h"
#include "browser/image_window.h"
#include "imaging/image.h"

class ImageNavigationPopup : public wxPopupWindow {
public:
    // The popup over the anchor (screen coordinates) for the window, showing
    // its document's preview; Open shows it.
    ImageNavigationPopup(wxWindow* parent, CImageWindowBase& window, const QV::Image& preview, const RECT& anchor);
    ~ImageNavigationPopup() override;

    // Shows the popup and takes the mouse; the drag starts at the cursor.
    void Open();
    // Takes the mouse back and ends Run's loop.
    void Finish();
    // Runs until the popup finishes.
    void RunLoop();

    const ImageNavigationLayout& GetLayout() const { return m_layout; }
    bool IsFinished() const { return m_finished; }
    // A drag step at the cursor, in popup client coordinates.
    void DragTo(const POINT& cursor);

private:
    void OnPaint(wxPaintEvent& event);

    CImageWindowBase& m_window;
    QV::Image m_preview;
    ImageNavigationLayout m_layout;
    wxGUIEventLoop* m_loop = nullptr;
    bool m_finished = false;
};

template <class T>
class CImageNavigation {
public:
    // Opens the popup for the owner (a wxWindow deriving from
    // CImageWindowImpl<T>) at the anchor and returns when it is gone;
    // nothing opens without a preview.
    static void Run(T& owner, const RECT& anchor)
    {
        const QV::Image preview = owner.GetImageState().GetPreviewImage();
        if (preview.Pages.empty())
            return;
        auto* popup = new ImageNavigationPopup(&owner, owner, preview, anchor);
        popup->Open();
        popup->RunLoop();
        popup->Destroy();
    }
};
