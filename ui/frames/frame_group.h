// The translucent panels that float over the image pane and the slide show: a
// title, command links at the top right and a stack of children, painted
// off-screen and blended into the host half transparent and shrunk while the
// mouse is elsewhere, growing to full size and nearly opaque while it is over
// the panel. The host drives the animation with its timer walk. The panels
// here need nothing of the image-viewing state (the information panel, which
// does, is in browser/). UI thread only.
#pragma once

#include <initializer_list>
#include <string>

#include "base/application_settings.h"
#include "platform/win_types.h"
#include "ui/frames/frame.h"
#include "ui/frames/frame_array.h"
#include "ui/frames/frame_check_box.h"
#include "ui/frames/frame_hover.h"
#include "ui/frames/frame_image.h"
#include "ui/frames/frame_slider.h"
#include "ui/frames/frame_text.h"

class PictureOfInterest;

// One animated value of a panel: the hover starts it moving towards its
// maximum (twice as fast) or its minimum, each timer tick takes one step,
// and it stops at the limit it moved towards.
struct FrameAnimation {
    int minimum;
    int maximum;
    int step;
    int speed = 0;
    int value;

    FrameAnimation(int minimum, int maximum, int step, int value)
        : minimum(minimum), maximum(maximum), step(step), value(value)
    {
    }

    // One step; true when the value changed.
    bool Step();
    // Speed = step x (2 when hovered, -1 when not), then one step at once.
    bool Start(bool hovered);
};

// The panel's commands.
namespace PanelCommand {
constexpr int kCloseDescription = 40168;  // toggles "ShowDescription"
constexpr int kMoreOrLess = 40402;        // toggles "ShowAdvancedImageDetails"
constexpr int kEditDescription = 40324;
constexpr int kHelpTopics = 57667;
constexpr int kCloseFlickr = 40313;  // toggles "ShowFlickrPicOfInterest"
constexpr int kNextFlickr = 40386;
constexpr int kDownloadFlickr = 40388;
} // namespace PanelCommand

// The erase walk over every frame, then the render walk, each frame with a
// walk stack of its own: how a panel paints what it holds into its picture.
void RenderFrames(std::initializer_list<Frame*> frames, QV::CRender& render);

// Where a panel's animated rectangle is anchored.
RECT AnimatedTopLeft(const RECT& rect, int expansion);
RECT AnimatedCentred(const RECT& rect, int expansion);
RECT AnimatedBottomLeft(const RECT& rect, int expansion);

// A panel that fades in and grows while hovered, stepped by the host's timer
// walk, and draws its own children.
class FrameFading : public FrameHover<Frame, 0> {
public:
    // The opacity's minimum is where it rests.
    FrameFading(IFrameParent* parent, int restingOpacity);

    void Erase(QV::CRender&) override {}
    void OnTimer() override;
    void GetToolTip(int&, bool&) override {}
    void OnLButtonUp(const POINT&) override {}
    void OnHoverChanged(bool hovered) override;

    FrameAnimation opacity;
    FrameAnimation expansion{50, 100, 20, 50};
};

class FrameGroup : public FrameFading {
public:
    static constexpr COLORREF kFrameColor = 0xA0A0A0;

    FrameGroup(IFrameParent* parent, std::wstring titleText);

    void Accept(FrameVisitor& visitor) override;
    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Render(QV::CRender& render) override;
    // The rectangle the panel is blended into: anchored top-left here.
    virtual RECT GetAnimatedRect() const { return AnimatedTopLeft(rect, expansion.value); }

    FrameTitle title;
    FrameArray children;
    FrameLinkBar linkBar;

protected:
    // Visit, then the frames, then Leave.
    void AcceptFrames(FrameVisitor& visitor, std::initializer_list<Frame*> frames);
};

// The colour-scheme panel: the "Mood" slider and the two black check boxes.
class FrameMood : public FrameGroup, public FrameSlider::IChange {
public:
    // A check box over one of the settings' colour switches: it shows the
    // setting and changes it through the settings' one way of writing.
    class FrameBlackCheckBox : public FrameCheckBox {
    public:
        FrameBlackCheckBox(IFrameParent* parent, bool ApplicationSettings::*setting, std::wstring label);
        void Render(QV::CRender& render) override;
        void OnLButtonUp(const POINT& point) override;

    private:
        bool ApplicationSettings::*m_setting;
        bool m_shown = false;
    };

    explicit FrameMood(IFrameParent* parent);

    void Accept(FrameVisitor& visitor) override;
    RECT GetAnimatedRect() const override { return AnimatedCentred(rect, expansion.value); }
    void OnChange(FrameSlider& slider, int position) override;

    FrameSlider slider;
    FrameBlackCheckBox blackBackground;
    FrameBlackCheckBox blackSkin;
};

// The start page's help: the program's summary and the help link.
class FrameHelp : public FrameGroup {
public:
    explicit FrameHelp(IFrameParent* parent);
    RECT GetAnimatedRect() const override { return AnimatedCentred(rect, expansion.value); }
    void Refresh();
};

// One tip, chosen when the panel is built.
class FrameTip : public FrameGroup {
public:
    static constexpr UINT kTips[] = {356, 616, 617, 618, 619, 620};

    explicit FrameTip(IFrameParent* parent);
    // The same with the generator seeded by the caller.
    FrameTip(IFrameParent* parent, unsigned seed);
    RECT GetAnimatedRect() const override { return AnimatedCentred(rect, expansion.value); }

    FrameText* text = nullptr;
};

// The photo service's picture of interest, 200 pixels wide at the host's
// bottom-left corner.
class FrameFlickr : public FrameGroup {
public:
    static constexpr int kWidth = 200;

    // The record outlives the panel; the panel follows its change event.
    FrameFlickr(IFrameParent* parent, PictureOfInterest& owner);
    ~FrameFlickr() override;

    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    RECT GetAnimatedRect() const override { return AnimatedBottomLeft(rect, expansion.value); }
    void Update();

    FrameText* text = nullptr;
    FrameImage* photo = nullptr;
    PictureOfInterest& owner;
};

// The image pane's start page: help across the top, mood and tip side by side below.
class FrameQuorvandale : public FrameArray {
public:
    explicit FrameQuorvandale(IFrameParent* parent);

    void Layout(WindowPosList& list, QV::CRender& render, const RECT& available) override;
    void Refresh();

    FrameHelp help;
    FrameMood mood;
    FrameTip tip;
};
