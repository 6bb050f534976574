/*
 * Lays out, animates and paints the floating panels and the start page. A change of hover starts
 * two animations, which each timer tick steps on. Painting draws the whole panel at full size
 * off-screen, then blends that picture into a rectangle scaled by the expansion, at the current
 * opacity. Layout has to run before painting, since the picture and the animated rectangle both
 * come from rect. Controls that edit a colour setting write it first, then refresh the colours,
 * then ask for the redraw.
 */
#include "ui/frames/frame_group.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "base/process_globals.h"
#include "imaging/offscreen_dc.h"
#include "imaging/render.h"
#include "ui/flickr_services.h"
#include "ui/frames/frame_bullet.h"
#include "ui/frames/frame_visitor.h"

void RenderFrames(std::initializer_list<Frame*> frames, QV::CRender& render)
{
    // The frames are all erased before the first is drawn, so the erase of a later frame cannot
    // wipe out the drawing of an earlier one.
    for (Frame* frame : frames) {
        FrameVisitorErase erase(render);
        frame->Accept(erase);
    }
    for (Frame* frame : frames) {
        FrameVisitorRender draw(render);
        frame->Accept(draw);
    }
}

// Reaching the limit also clears the speed, so later ticks return false and cause no more
// repaints.
bool FrameAnimation::Step()
{
    const int old = value;
    if (speed > 0) {
        value = std::min(value + speed, maximum);
        if (value == maximum)
            speed = 0;
    } else if (speed < 0) {
        value = std::max(value + speed, minimum);
        if (value == minimum)
            speed = 0;
    }
    return value != old;
}

bool FrameAnimation::Start(bool hovered)
{
    // For a FrameGroup's opacity, resting at 128 with step 16, hovering adds 32 a step: 160, 192,
    // 224, 240. Leaving takes off 16 a step, so the way back to 128 takes seven.
    speed = step * (hovered ? 2 : -1);
    return Step();
}

RECT AnimatedTopLeft(const RECT& r, int e)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    return RECT{r.left, r.top, r.left + e * w / 100, r.top + e * h / 100};
}

// The shrinking is milder than in the corner versions: at an expansion of 50, a width of 200 loses
// 10 on each side and leaves 180; at 100 it loses nothing.
RECT AnimatedCentred(const RECT& r, int e)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    return QV::InflateRect(r, e * w / 1000 - w / 10, e * h / 1000 - h / 10);
}

RECT AnimatedBottomLeft(const RECT& r, int e)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    return RECT{r.left, r.bottom - e * h / 100, r.left + e * w / 100, r.bottom};
}

FrameFading::FrameFading(IFrameParent* parent, int restingOpacity)
    : FrameHover<Frame, 0>(parent), opacity{restingOpacity, 240, 16, restingOpacity}
{
    drawsOwnChildren = true;
}

void FrameFading::OnTimer()
{
    // Both steps are taken before the test; calling them inside the || would skip the expansion
    // whenever the opacity moved.
    const bool a = opacity.Step();
    const bool b = expansion.Step();
    if (a || b)
        Invalidate();
}

void FrameFading::OnHoverChanged(bool hovered)
{
    opacity.Start(hovered);
    expansion.Start(hovered);
}

FrameGroup::FrameGroup(IFrameParent* parent, std::wstring titleText)
    : FrameFading(parent, 128), title(parent, std::move(titleText)), children(parent), linkBar(parent)
{
}

void FrameGroup::AcceptFrames(FrameVisitor& visitor, std::initializer_list<Frame*> frames)
{
    visitor.Visit(*this);
    for (Frame* frame : frames)
        frame->Accept(visitor);
    visitor.Leave(*this);
}

void FrameGroup::Accept(FrameVisitor& visitor) { AcceptFrames(visitor, {&title, &linkBar, &children}); }

void FrameGroup::Layout(WindowPosList& list, QV::CRender& render, const RECT& available)
{
    const RECT inner = QV::InflateRect(available, -4, -4);
    title.Layout(list, render, inner);
    linkBar.Layout(list, render, inner);
    // Title and links first share the top line; when they would overlap, the links are laid out
    // again 2 pixels below the title.
    if (linkBar.rect.left < title.rect.right) {
        RECT below = inner;
        below.top = title.rect.bottom + 2;
        linkBar.Layout(list, render, below);
    }
    RECT content = QV::InflateRect(available, -4, -2);
    content.top = std::max(title.rect.bottom, linkBar.rect.bottom) + 2;
    children.Layout(list, render, content);
    rect = RECT{available.left, available.top, available.right, children.rect.bottom + 2};
}

void FrameGroup::Render(QV::CRender& target)
{
    // The off-screen picture covers rect, so the children draw at the coordinates Layout gave
    // them. Without a valid picture the panel is not painted at all.
    QV::OffscreenDC offscreen(nullptr, &rect);
    if (!offscreen.IsValid())
        return;
    QV::CRender& render = offscreen.GetRender();
    render.FillRectWithFrame(QV::RenderColors.Background, rect, kFrameColor);
    RenderFrames({&title, &linkBar, &children}, render);
    // Only the drawing shrinks; the hover test goes by the full rect.
    const RECT animated = GetAnimatedRect();
    render.AlphaBlendTo(&animated, target, opacity.value);
}

// The mood panel.

FrameMood::FrameBlackCheckBox::FrameBlackCheckBox(IFrameParent* parent, bool ApplicationSettings::*setting,
                                                  std::wstring label)
    : FrameCheckBox(parent, &m_shown, std::move(label)), m_setting(setting), m_shown(g_Application.Settings().*setting)
{
}

void FrameMood::FrameBlackCheckBox::Render(QV::CRender& render)
{
    // The base draws through its pointer to m_shown, so the copy is brought up to date first.
    m_shown = g_Application.Settings().*m_setting;
    FrameCheckBox::Render(render);
}

void FrameMood::FrameBlackCheckBox::OnLButtonUp(const POINT& point)
{
    if (!QV::PtInRect(rect, point))
        return;
    // The setting itself is flipped, not m_shown, and the base handler is not called, as it would
    // flip only the copy.
    g_Application.ChangeSettings([this](ApplicationSettings& settings) { settings.*m_setting = !(settings.*m_setting); });
    m_shown = g_Application.Settings().*m_setting;
    Invalidate();
    QV::CRender::RefreshColors();
    parent->RedrawTopLevel(true);
}

FrameMood::FrameMood(IFrameParent* parent)
    : FrameGroup(parent, L"Mood"),
      slider(parent, 0, this),
      blackBackground(parent, &ApplicationSettings::BlackBackground, L"Black background"),
      blackSkin(parent, &ApplicationSettings::BlackSkin, L"Black skin")
{
    slider.SetRange(0, 255);
    slider.position = std::clamp(static_cast<int>(g_Application.Settings().Mood), 0, 255);
    children.children = {&slider, &blackBackground, &blackSkin};
}

void FrameMood::Accept(FrameVisitor& visitor) { AcceptFrames(visitor, {&title, &slider, &blackBackground, &blackSkin}); }

void FrameMood::OnChange(FrameSlider&, int position)
{
    g_Application.ChangeSettings([position](ApplicationSettings& settings) { settings.Mood = position; });
    QV::CRender::RefreshColors();
    parent->RedrawTopLevel(false);
}

// The help panel.

FrameHelp::FrameHelp(IFrameParent* parent) : FrameGroup(parent, L"Quorvandale") {}

void FrameHelp::Refresh()
{
    // Emptying the array first lets Refresh run again without doubling the text and the link.
    // Until the first call the panel has only its title.
    children.DeleteAll();
    children.Adopt(std::make_unique<FrameText>(parent, g_Application.GetString(621)));
    children.Adopt(std::make_unique<FrameCommand>(parent, 25, L"Click here for help", PanelCommand::kHelpTopics));
}

// The tip panel.

FrameTip::FrameTip(IFrameParent* parent)
    : FrameTip(parent, static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count()))
{
}

FrameTip::FrameTip(IFrameParent* parent, unsigned seed) : FrameGroup(parent, L"Tip")
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kTips) - 1);
    text = children.Adopt(std::make_unique<FrameText>(parent, g_Application.GetString(kTips[pick(generator)])));
}

// The picture of interest.

FrameFlickr::FrameFlickr(IFrameParent* parent, PictureOfInterest& owner) : FrameGroup(parent, L"Flickr"), owner(owner)
{
    // The array takes ownership; photo and text are plain pointers to frames it holds.
    photo = children.Adopt(std::make_unique<FrameImage>(parent));
    text = children.Adopt(std::make_unique<FrameText>(parent));
    linkBar.AddTextCommand(L"Close", PanelCommand::kCloseFlickr);
    owner.m_changeEvent.Add(this, &FrameFlickr::Update);
}

// The event is registered with this panel's address, so the entry has to go before the panel does.
FrameFlickr::~FrameFlickr() { owner.m_changeEvent.Remove(this); }

void FrameFlickr::Layout(WindowPosList& list, QV::CRender& render, const RECT& available)
{
    // The first pass only finds the height; the second moves the panel so that it ends 4 pixels
    // above the client bottom. A first pass from 10 to 160 in a client 600 high gives a top of 446
    // and a bottom of 596.
    FrameGroup::Layout(list, render, RECT{available.left, available.top, available.left + kWidth, available.bottom});
    const LONG top = rect.top;
    const LONG bottom = rect.bottom;
    RECT client{};
    parent->GetClientRect(client);
    FrameGroup::Layout(list, render,
                       RECT{available.left, top + client.bottom - bottom - 4, available.left + kWidth, client.bottom - 4});
}

void FrameFlickr::Update()
{
    const FlickrPhoto record = owner.GetPhoto();
    // Until a photo came, the panel tells why none did.
    text->text = record.id.empty() ? owner.GetProblem() : record.title;
    photo->url = QV::FlickrPhotoPageAddress(record);
    photo->image = owner.GetPicture();
    // The links are rebuilt on each change because Download is offered only for a jpg original, in
    // upper or lower case.
    linkBar.DeleteAll();
    linkBar.AddTextCommand(L"Close", PanelCommand::kCloseFlickr);
    linkBar.AddTextCommand(L"Next", PanelCommand::kNextFlickr);
    std::wstring format = record.originalformat;
    std::transform(format.begin(), format.end(), format.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (format == L"jpg")
        linkBar.AddTextCommand(L"Download", PanelCommand::kDownloadFlickr);
    parent->Relayout();
}

// The start page.

FrameQuorvandale::FrameQuorvandale(IFrameParent* parent) : FrameArray(parent), help(parent), mood(parent), tip(parent) {}

void FrameQuorvandale::Refresh()
{
    children.clear();
    children = {&help, &mood, &tip};
    help.Refresh();
}

void FrameQuorvandale::Layout(WindowPosList& list, QV::CRender& render, const RECT& available)
{
    const RECT b = QV::InflateRect(available, -20, -10);
    rect = RECT{b.left, b.top, b.right, b.bottom};
    help.Layout(list, render, b);
    RECT c = b;
    c.top = help.rect.bottom;
    c = QV::InflateRect(c, -20, -10);
    // A place from 0 to 800 leaves 40 to 760 after both insets, so mood and tip meet at 400.
    const LONG m = (c.left + c.right) / 2;
    mood.Layout(list, render, RECT{c.left, c.top, m, c.bottom});
    tip.Layout(list, render, RECT{m, c.top, c.right, c.bottom});
    rect.bottom = std::max(mood.rect.bottom, tip.rect.bottom);
}
