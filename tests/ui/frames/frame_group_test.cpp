/*
 * Plays mouse, timer and change events to the panel frames and compares opacity, expansion,
 * rectangles, pixels and settings with expected values. A panel takes one animation step on the
 * mouse event itself and further steps on OnTimer calls, so the tests act as the clock. Layout has
 * to come before hover and clicks, which are judged against the rectangles it sets. The panels
 * share g_Application, the render colours and the installed photo services, so what a test changes
 * there is put back afterwards.
 */
#include "ui/frames/frame_group.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/process_globals.h"
#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/frame_paint.h"
#include "ui/flickr_services.h"
#include "ui/frames/frame_visitor.h"
#include "support/test_labels.h"

namespace {

using QV::Test::FakeFrameParent;
using QV::Test::LayoutFrame;
using QV::Test::SameRect;
using QV::Test::ToString;

// Keeps a copy of the whole settings, not of one field, because the mood test changes several of
// them.
class FrameGroupTest : public ::testing::Test {
protected:
    FrameGroupTest() : m_saved(g_Application.Settings()) { QV::Test::UseFixedAppearance(); }
    ~FrameGroupTest() override
    {
        // Settings first, colours second: RefreshColors derives the shared colours from the
        // settings, so the other order would leave the last test's mood in them.
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; });
        QV::CRender::RefreshColors();
    }

    FakeFrameParent parent;

private:
    ApplicationSettings m_saved;
};

// Opacity and expansion after each event of a hover sequence.
struct Values {
    int opacity;
    int expansion;
    bool operator==(const Values&) const = default;
};

Values Of(const FrameGroup& group) { return Values{group.opacity.value, group.expansion.value}; }

QV_TEST_STARTS_THREADS(FrameGroupTest, HoverFadesInTwiceAsFastAsItFadesOut);

TEST_F(FrameGroupTest, HoverFadesInTwiceAsFastAsItFadesOut)
{
    FrameGroup group(&parent, L"Panel");
    LayoutFrame(group, RECT{0, 0, 300, 400});
    EXPECT_EQ(Of(group), (Values{128, 50}));
    group.OnMouseMove(POINT{10, 10});
    // The move is itself the first step, +32 opacity and +40 expansion: 128 to 160 and 50 to 90.
    EXPECT_EQ(Of(group), (Values{160, 90}));
    std::vector<Values> ticks;
    for (int i = 0; i < 4; ++i) {
        group.OnTimer();
        ticks.push_back(Of(group));
    }
    // Steps stop at the limits 240 and 100: expansion 90 + 40 is cut to 100 on the first tick, and
    // opacity 224 + 32 to 240 on the third.
    EXPECT_EQ(ticks, (std::vector<Values>{{192, 100}, {224, 100}, {240, 100}, {240, 100}}));
    group.OnMouseLeave();
    // Fading out runs at half the rate, -16 and -20, again with the first step in the event: 240
    // to 224 and 100 to 80.
    EXPECT_EQ(Of(group), (Values{224, 80}));
    ticks.clear();
    for (int i = 0; i < 7; ++i) {
        group.OnTimer();
        ticks.push_back(Of(group));
    }
    // From 224 it takes six steps of 16 to reach 128; the seventh tick finds both values at rest,
    // which is the state the repaint check below needs.
    EXPECT_EQ(ticks, (std::vector<Values>{{208, 60}, {192, 50}, {176, 50}, {160, 50}, {144, 50}, {128, 50}, {128, 50}}));
    // Only ticks that changed a value repaint.
    const std::size_t repaints = parent.invalidated.size();
    group.OnTimer();
    EXPECT_EQ(parent.invalidated.size(), repaints);
}

QV_TEST_STARTS_THREADS(FrameGroupTest, LeavingAndComingBackMidAnimationReversesFromTheCurrentValues);

TEST_F(FrameGroupTest, LeavingAndComingBackMidAnimationReversesFromTheCurrentValues)
{
    FrameGroup group(&parent, L"Panel");
    LayoutFrame(group, RECT{0, 0, 300, 400});
    group.OnMouseMove(POINT{10, 10});
    group.OnTimer();  // 192, 100
    // A move outside the panel counts as leaving: 192 - 16 = 176 and 100 - 20 = 80. Coming back
    // adds 32 and 40 to these, giving 208, and 120 cut to 100.
    group.OnMouseMove(POINT{1000, 1000});
    EXPECT_EQ(Of(group), (Values{176, 80}));
    group.OnMouseMove(POINT{10, 10});
    EXPECT_EQ(Of(group), (Values{208, 100}));
    // A re-layout of the host ends the hover.
    group.OnActivate(nullptr, true);
    EXPECT_EQ(Of(group), (Values{192, 80}));
}

QV_TEST_STARTS_THREADS(FrameGroupTest, LinksWiderThanTheRoomBesideTheTitleMoveUnderIt);

TEST_F(FrameGroupTest, LinksWiderThanTheRoomBesideTheTitleMoveUnderIt)
{
    struct Case {
        const char* name;
        int width;
        bool ownLine;
    };
    const Case cases[] = {{"wide", 600, false}, {"narrow", 130, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameGroup group(&parent, L"A rather long panel title");
        group.linkBar.AddTextCommand(L"Close", 1);
        group.linkBar.AddTextCommand(L"More", 2);
        group.children.Adopt(std::make_unique<FrameText>(&parent, L"Body"));
        LayoutFrame(group, RECT{10, 20, 10 + c.width, 500});
        EXPECT_EQ(group.title.rect.top, 24);
        if (c.ownLine) {
            EXPECT_EQ(group.linkBar.rect.top, group.title.rect.bottom + 2);
        } else {
            EXPECT_EQ(group.linkBar.rect.top, 24);
            EXPECT_GE(group.linkBar.rect.left, group.title.rect.right);
        }
        EXPECT_EQ(group.linkBar.rect.right, 10 + c.width - 4);
        // The children start under both, and the panel ends 2 below them.
        const Frame* body = group.children.children[0];
        // Beside the title the taller of the two decides; with the links under the title, the link
        // bar's bottom is the larger.
        EXPECT_EQ(body->rect.top, std::max(group.title.rect.bottom, group.linkBar.rect.bottom) + 2);
        EXPECT_EQ(body->rect.left, 14);
        EXPECT_EQ(group.rect.bottom, group.children.rect.bottom + 2);
        EXPECT_EQ(group.rect.left, 10);
        EXPECT_EQ(group.rect.right, 10 + c.width);
    }
}

TEST_F(FrameGroupTest, AnimatedRectanglesByAnchor)
{
    const RECT r{100, 200, 300, 300};  // 200 x 100
    struct Case {
        const char* name;
        RECT (*anchor)(const RECT&, int);
        int expansion;
        RECT expected;
    };
    // The corner anchors scale the size itself: 50 makes 100 x 50 out of 200 x 100. The centred
    // one draws in each side by a tenth of the missing expansion: at 50 that is 5% of each
    // dimension, 10 and 5 pixels, and at 90 it is 1%, 2 and 1 pixels.
    const Case cases[] = {
        {"top-left at rest", AnimatedTopLeft, 50, {100, 200, 200, 250}},
        {"top-left full", AnimatedTopLeft, 100, r},
        {"centred at rest", AnimatedCentred, 50, {110, 205, 290, 295}},
        {"centred at 90", AnimatedCentred, 90, {102, 201, 298, 299}},
        {"centred full", AnimatedCentred, 100, r},
        {"bottom-left at rest", AnimatedBottomLeft, 50, {100, 250, 200, 300}},
        {"bottom-left full", AnimatedBottomLeft, 100, r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RECT got = c.anchor(r, c.expansion);
        EXPECT_TRUE(SameRect(got, c.expected)) << ToString(got);
    }
}

QV_TEST_STARTS_THREADS(FrameGroupTest, ThePanelIsBlendedIntoItsAnimatedRectangleOnly);

TEST_F(FrameGroupTest, ThePanelIsBlendedIntoItsAnimatedRectangleOnly)
{
    FrameGroup group(&parent, L"Panel");
    LayoutFrame(group, RECT{0, 0, 200, 300});
    QV::Test::FramePicture picture(220, 320);
    picture.Paint(group);
    // The grey frame, stretched to half size at the top-left and blended in.
    EXPECT_NE(picture.At(0, 0), picture.Background());
    const RECT animated = group.GetAnimatedRect();
    // Starts one pixel past the exclusive edge, which leaves the stretching one column of slack;
    // the next check does the same with one row.
    EXPECT_EQ(picture.CountInk(RECT{animated.right + 1, 0, 220, 320}), 0);
    EXPECT_EQ(picture.CountInk(RECT{0, animated.bottom + 1, 220, 320}), 0);
    // Hovered and grown: its far corner is painted too.
    group.OnMouseMove(POINT{5, 5});
    // The move gives 160 and 90, and three ticks bring that to 240 and 100, where the animated
    // rectangle is the full one.
    group.OnTimer();
    group.OnTimer();
    group.OnTimer();
    QV::Test::FramePicture full(220, 320);
    full.Paint(group);
    EXPECT_NE(full.At(group.rect.right - 1, group.rect.bottom - 1), full.Background());
}

QV_TEST_STARTS_THREADS(FrameGroupTest, TheStartPagePutsHelpAcrossAndMoodAndTipSideBySide);

TEST_F(FrameGroupTest, TheStartPagePutsHelpAcrossAndMoodAndTipSideBySide)
{
    FrameQuorvandale page(&parent);
    EXPECT_TRUE(page.children.empty());
    page.Refresh();
    ASSERT_EQ(page.children.size(), 3u);
    ASSERT_EQ(page.help.children.children.size(), 2u);
    EXPECT_EQ(static_cast<FrameText*>(page.help.children.children[0])->text,
              L"Publish, organize, edit, view, thumbnail and slideshow your images.");
    page.Refresh();  // rebuilt, not doubled
    EXPECT_EQ(page.children.size(), 3u);
    EXPECT_EQ(page.help.children.children.size(), 2u);

    LayoutFrame(page, RECT{0, 0, 800, 600});
    EXPECT_EQ(page.help.rect.left, 20);
    EXPECT_EQ(page.help.rect.right, 780);
    EXPECT_EQ(page.help.rect.top, 10);
    const int top = page.help.rect.bottom + 10;
    // The same value is used as the bottom on both sides, so left, top and right are compared and
    // the height, which depends on the content, is left out. The two columns split 40..760 at 400.
    EXPECT_TRUE(SameRect(RECT{page.mood.rect.left, page.mood.rect.top, page.mood.rect.right, top},
                         RECT{40, top, 400, top}));
    EXPECT_TRUE(SameRect(RECT{page.tip.rect.left, page.tip.rect.top, page.tip.rect.right, top},
                         RECT{400, top, 760, top}));
    EXPECT_EQ(page.rect.bottom, std::max(page.mood.rect.bottom, page.tip.rect.bottom));
    EXPECT_GT(page.mood.rect.bottom, page.tip.rect.bottom);  // three rows against one tip
}

TEST_F(FrameGroupTest, TheTipIsOneOfTheSix)
{
    std::set<std::wstring> texts;
    // The seeds are passed in rather than drawn from a clock; the set drops duplicates, and the 59
    // seeds must turn up each of the six texts and no seventh.
    for (unsigned seed = 1; seed < 60; ++seed) {
        FrameTip tip(&parent, seed);
        texts.insert(tip.text->text);
    }
    EXPECT_EQ(texts.size(), 6u);
    EXPECT_TRUE(texts.count(L"Pressing space will move to the next image in a slide show"));
}

QV_TEST_STARTS_THREADS(FrameGroupTest, TheMoodSliderAndTheBlackCheckBoxesChangeTheSharedColours);

TEST_F(FrameGroupTest, TheMoodSliderAndTheBlackCheckBoxesChangeTheSharedColours)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Mood = 400; });  // out of range: clamped
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.BlackBackground = false; });
    FrameMood mood(&parent);
    EXPECT_EQ(mood.slider.position, 255);
    EXPECT_EQ(mood.slider.minimum, 0);
    EXPECT_EQ(mood.title.text, L"Mood");
    ASSERT_EQ(mood.children.children.size(), 3u);

    // The settings were changed directly above, so the shared colours are brought up to date
    // first; otherwise the comparison could pass because of stale colours rather than because of
    // OnChange.
    QV::CRender::RefreshColors();
    const COLORREF before = QV::RenderColors.Background;
    mood.OnChange(mood.slider, 40);
    EXPECT_EQ(g_Application.Settings().Mood, 40);
    EXPECT_NE(QV::RenderColors.Background, before);
    EXPECT_EQ(parent.invalidated.size(), 1u);  // the whole window repaints

    LayoutFrame(mood, RECT{0, 0, 300, 400});
    const RECT box = mood.blackBackground.rect;
    mood.blackBackground.OnLButtonUp(POINT{box.left + 2, box.top + 2});
    EXPECT_TRUE(g_Application.Settings().BlackBackground);
    EXPECT_EQ(QV::RenderColors.Background, QV::ComputeSharedColors(40, true, QV::GetSystemAppearance()).Background);
    mood.blackSkin.OnLButtonUp(POINT{box.left + 2, box.top - 100});  // outside: nothing
    EXPECT_TRUE(g_Application.Settings().BlackSkin);
}

TEST_F(FrameGroupTest, ThePictureOfInterestFollowsItsEventAndOffersDownloadForJpegOnly)
{
    // The photo-service client knows where a photo's page is.
    QV::FlickrServices services;
    services.PhotoPageAddress = [](const FlickrPhoto& photo) {
        return L"https://www.example/photos/" + photo.owner + L"/" + photo.id;
    };
    QV::InstallFlickrServices(services);
    // Declared before the panel so that it is destroyed after it: the panel is hooked to
    // m_changeEvent and unhooks when it goes.
    PictureOfInterest record;
    struct Case {
        const char* format;
        std::vector<std::wstring> links;
    };
    const Case cases[] = {
        {"JPG", {L"Close", L"Next", L"Download"}},
        {"jpg", {L"Close", L"Next", L"Download"}},
        {"png", {L"Close", L"Next"}},
        {"", {L"Close", L"Next"}},
    };
    // One panel serves all the cases, so the links must be replaced for each photo: "png" coming
    // after "jpg" has to lose the Download link.
    FrameFlickr panel(&parent, record);
    ASSERT_EQ(panel.linkBar.children.size(), 1u);
    // Before any photo the panel tells why none came.
    record.SetProblem(L"Request to Flicker server failed. The host api.example cannot be found.");
    record.m_changeEvent.Invoke();
    EXPECT_EQ(panel.text->text, L"Request to Flicker server failed. The host api.example cannot be found.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        FlickrPhoto photo;
        photo.id = L"123";
        photo.owner = L"owner@N00";
        photo.title = L"Sunset";
        photo.originalformat = std::wstring(c.format, c.format + std::char_traits<char>::length(c.format));
        QV::Image picture;
        picture.CreatePage(RECT{0, 0, 40, 30}, QV::PixelFormat24);
        record.SetPicture(photo, picture);
        // Read after SetPicture, so the one relayout expected below comes from the event.
        const int relayouts = parent.relayouts;
        record.m_changeEvent.Invoke();
        EXPECT_EQ(parent.relayouts, relayouts + 1);
        std::vector<std::wstring> links;
        for (Frame* link : panel.linkBar.children)
            links.push_back(static_cast<FrameTextCommand*>(link)->text);
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(panel.text->text, L"Sunset");
        EXPECT_EQ(panel.photo->url, L"https://www.example/photos/owner@N00/123");
        EXPECT_FALSE(panel.photo->image.Pages.empty());
    }
    // Empty services replace the lambda, as the installed set would otherwise outlast this test.
    QV::InstallFlickrServices(QV::FlickrServices{});
}

QV_TEST_STARTS_THREADS(FrameGroupTest, ThePictureOfInterestStandsFourPixelsAboveTheClientBottom);

TEST_F(FrameGroupTest, ThePictureOfInterestStandsFourPixelsAboveTheClientBottom)
{
    PictureOfInterest record;
    parent.client = RECT{0, 0, 640, 480};
    {
        // The inner block destroys the panel while the record still exists, so the event can then
        // be checked for a leftover handler.
        FrameFlickr panel(&parent, record);
        LayoutFrame(panel, RECT{4, 4, 636, 476});
        EXPECT_EQ(panel.rect.left, 4);
        EXPECT_EQ(panel.rect.right, 204);
        EXPECT_EQ(panel.rect.bottom, 476);
        EXPECT_GT(panel.rect.top, 300);
        const RECT animated = panel.GetAnimatedRect();
        // Animating must not lift the panel off its bottom edge, so the animated rectangle ends at
        // 476 as well.
        EXPECT_EQ(animated.bottom, 476);
    }
    // Gone: the event no longer reaches it.
    EXPECT_TRUE(record.m_changeEvent.IsEmpty());
}

} // namespace
