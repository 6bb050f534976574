// The navigation popup's arithmetic: while the mouse is held on an image
// window's navigation button, a borderless popup shows the whole image small
// with a focus rectangle on the part the window shows; dragging the
// rectangle scrolls the window. This class places the popup and maps the
// drag; the popup window is in browser/wx. UI thread only.
#pragma once

#include "platform/win_types.h"

class CImageWindowBase;

class ImageNavigationLayout {
public:
    // From the window: the displayed image size W × H and its visible part
    // (scroll, scroll + client size); the preview's size w × h; the anchor
    // (the button, screen coordinates) and the screen.
    ImageNavigationLayout(const CImageWindowBase& window, SIZE preview, const RECT& anchor, const RECT& screen);

    // The popup in screen coordinates: centred on the anchor, moved onto the screen.
    RECT popup{};
    // The visible part in popup client coordinates.
    RECT viewport{};
    // The preview's place in popup client coordinates.
    RECT image{};
    // The cursor (client coordinates) where the drag started, and the viewport's offset from it.
    POINT grab{};
    POINT grabOffset{};

    // Remembers where the drag starts.
    void Grab(const POINT& cursor);
    // Moves the viewport with the cursor (kept inside the popup) and gives
    // the scroll position that shows it.
    POINT Drag(const POINT& cursor);

private:
    SIZE m_displayed{};
    SIZE m_preview{};
};
