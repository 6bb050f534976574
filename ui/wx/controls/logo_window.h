// The small animated logo of the main window's bar area: a moving pattern
// with the program's icon in its middle, grey at rest, fading to colour while
// the mouse is over it or while thumbnails are made, and back to grey after.
// The main window advances it from its 50 ms timer (Animate) and tells it
// when thumbnailing starts and ends. UI thread only.
#pragma once

#include <wx/window.h>

#include "base/wx/native_window.h"
#include "imaging/image.h"
#include "imaging/render.h"
#include "imaging/wx/image_list_draw.h"
#include "ui/logo_animation.h"

class CLogoWindow : public wxWindow {
public:
    // Fade speeds: towards colour, towards grey.
    static constexpr int kFadeIn = 2;
    static constexpr int kFadeOut = -1;

    // The logo is made for the window's client size, in its grey (or the
    // animation's current) colours. The animation is the process's one unless
    // another is given.
    CLogoWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                QV::LogoAnimation& animation = QV::LogoAnimation::Shared());

    // One step while the window is shown: the fade moves when it has a speed,
    // the pattern moves always, and the window shows the new picture (put
    // straight onto its own native window where it can be, else through a
    // paint of its own rectangle alone). Nothing while hidden or while its
    // window is minimised.
    void Animate();
    // A thumbnailing run starts: fade in (unless already busy).
    void ThumbnailingStarted();
    // It ends: fade in while the mouse is over the logo, else out.
    void ThumbnailingEnded();

    int GetFadeSpeed() const { return m_fadeSpeed; }
    bool IsBusy() const { return m_busy; }
    bool IsTracking() const { return m_tracking; }
    const QV::Image& GetLogo() const { return m_logo; }
    // The picture the window shows, of its client size.
    QV::RenderSurface& GetPicture() { return m_picture.GetSurface(); }

    // The page stretched over the client area, the icon in its centre.
    void Paint(QV::CRender& render);

private:
    // The picture made afresh from the page, of the client size. False when
    // it cannot be made.
    bool MakePicture();
    void OnPaint(wxPaintEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);

    QV::LogoAnimation& m_animation;
    QV::Image m_logo;
    // The program's icon, taken out of the theme once.
    QV::ListPicture m_icon;
    // What the window shows: kept from step to step and written over whole.
    QV::CRender m_picture;
    // Puts it straight onto the window's own native window.
    QV::NativeWindowPicture m_onScreen;
    int m_fadeSpeed = 0;
    bool m_busy = false;
    // The mouse is over the logo: its leaving is awaited.
    bool m_tracking = false;
};
