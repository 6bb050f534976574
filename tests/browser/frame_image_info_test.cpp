/*
 * Checks which parts of the image information panel show for a given image and how they are laid
 * out. A test opens an image in the document's state, calls Update on the panel, and reads the
 * texts and visibility of its child frames and the requests recorded by the fake parent. The panel
 * follows the state only through Update, so Update has to come after Open and after a change of
 * settings.
 */
#include "browser/frame_image_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/process_globals.h"
#include "browser/image_state.h"
#include "tests/browser/image_state_fixture.h"
#include "tests/browser/image_window_fixture.h"
#include "tests/ui/frames/fake_frame_parent.h"
#include "tests/ui/frames/frame_paint.h"
#include "ui/frames/frame_visitor.h"
#include "support/test_labels.h"

namespace {

using namespace QV;

class FrameImageInfoTest : public ::testing::Test {
protected:
    // The settings are shared by the whole process. They are copied before the fixed appearance
    // changes them, and the destructor puts the copy back for the tests that follow.
    FrameImageInfoTest() : m_saved(g_Application.Settings()) { QV::Test::UseFixedAppearance(); }
    ~FrameImageInfoTest() override { g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings = m_saved; }); }

    void Open(Image image) { state.OpenImage(image, L"/pictures/holiday.jpg"); }
    std::vector<std::wstring> Links() const
    {
        std::vector<std::wstring> links;
        // The cast is unchecked, so the link bar may hold nothing but text commands.
        for (Frame* link : panel.linkBar.children)
            links.push_back(static_cast<FrameTextCommand*>(link)->text);
        return links;
    }

    QV::Test::ImageDocument document;
    ImageState& state = document.state;
    QV::Test::FakeFrameParent parent;
    FrameImageInfo panel{&parent, state};

private:
    ApplicationSettings m_saved;
};

Image Plain()
{
    Image image;
    image.CreatePage(RECT{0, 0, 8, 6}, PixelFormat24);
    return image;
}

QV_TEST_STARTS_THREADS(FrameImageInfoTest, WithoutCameraValuesOrDetailsOnlyTitleLinksAndDescriptionShow);

TEST_F(FrameImageInfoTest, WithoutCameraValuesOrDetailsOnlyTitleLinksAndDescriptionShow)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowAdvancedImageDetails = false; });
    struct Case {
        const char* name;
        std::wstring flickrId;
        bool flickrLink;
    };
    const Case cases[] = {{"not uploaded", L"", false}, {"uploaded", L"72157", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = Plain();
        image.Flickr = c.flickrId;
        Open(image);
        // Opening the image may ask for layouts of its own, so the count is taken after it and
        // only the one from Update is measured.
        const int relayouts = parent.relayouts;
        panel.Update();
        EXPECT_EQ(parent.relayouts, relayouts + 1);
        // Without a title in the image the panel shows the file name without folder and extension.
        EXPECT_EQ(panel.title.text, L"holiday");
        EXPECT_EQ(Links(), (std::vector<std::wstring>{L"Close", L"More"}));
        EXPECT_FALSE(panel.histogram.visible);
        EXPECT_FALSE(panel.details.visible);
        EXPECT_EQ(panel.flickrLink.visible, c.flickrLink);
        EXPECT_EQ(panel.description.GetDisplayText(), L"Add description");

        // Laid out 220 wide; what is hidden takes no room.
        QV::Test::LayoutFrame(panel, RECT{4, 4, 800, 600});
        EXPECT_EQ(panel.rect.right - panel.rect.left, FrameImageInfo::kWidth);
        // The lowest visible frame above the description depends on the link, so the order is
        // checked against that one.
        const RECT last = c.flickrLink ? panel.flickrLink.rect : panel.title.rect;
        EXPECT_LT(last.top, panel.description.rect.top);
        EXPECT_EQ(panel.rect.bottom, panel.children.rect.bottom + 2);
    }
}

TEST_F(FrameImageInfoTest, CameraLinesAppearInOrderOnlyWithValues)
{
    g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.ShowAdvancedImageDetails = true; });
    Image image = Plain();
    image.Properties.IsoSpeed = 200;
    // A fraction, 58 over 10, which makes 5.8. The test checks only that the line is there and not
    // how the number is written.
    image.Properties.FocalLength = {58, 10};
    image.Description = L"At the lake";
    image.Title = L"Evening";
    Open(image);
    panel.Update();
    EXPECT_EQ(Links(), (std::vector<std::wstring>{L"Close", L"Less"}));
    EXPECT_TRUE(panel.histogram.visible);
    EXPECT_TRUE(panel.details.visible);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text: the ISO line first, then the focal length.
    EXPECT_EQ(panel.details.text.rfind(L"ISO: 200\nFocal Length: ", 0), 0u);
    EXPECT_EQ(panel.details.text.find(L"Aperture"), std::wstring::npos);
    EXPECT_EQ(panel.title.text, L"Evening");
    EXPECT_EQ(panel.description.text, L"At the lake");
    // The panel points at the histograms held by the state and makes no copy, so the state must
    // outlive it.
    EXPECT_EQ(panel.histogram.data, &state.GetHistograms());

    // A click on the description asks for the edit.
    panel.OnClick(panel.description);
    EXPECT_EQ(parent.commands, (std::vector<int>{PanelCommand::kEditDescription}));
    // Updated again, the links are rebuilt, not added to.
    panel.Update();
    EXPECT_EQ(Links().size(), 2u);
}

} // namespace
