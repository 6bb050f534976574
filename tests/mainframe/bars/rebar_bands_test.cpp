/*
 * Checks the band area that RebarBands lays out and paints, together with the toolbars standing in
 * it. Each test adds bands and calls LayOut, since positions and label rectangles mean nothing
 * before that. It then compares window positions with label rectangles, or paints into an
 * off-screen CRender and reads single pixels back. The colours come from the global RenderColors,
 * which the fixture sets to known values and restores when the test ends.
 */
#include "mainframe/bars/rebar_bands.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "base/color_helpers.h"
#include "imaging/render.h"
#include "imaging/render_colors.h"
#include "mainframe/bars/command_toolbar.h"

namespace {

using QV::CRender;
using QV::RenderColors;

class RebarBandsTest : public ::testing::Test {
protected:
    RebarBandsTest()
    {
        RenderColors.Background = RGB(200, 210, 220);
        RenderColors.BackgroundText = RGB(0, 0, 0);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(bands, 0, wxEXPAND);
        frame->SetSizer(sizer);
    }
    ~RebarBandsTest() override
    {
        // The bands and their toolbars are descendants of the frame and go with it, so nothing
        // else here deletes them.
        frame->Destroy();
        RenderColors = m_saved;
    }
    void LayOut()
    {
        // A fixed client size makes the layout repeatable. The frame's sizer first gives bands its
        // width, and bands can then place its own rows within it.
        frame->SetClientSize(600, 200);
        frame->Layout();
        bands->Layout();
    }
    // Gives the paint callback a surface of the window's client size, so pixel coordinates on the
    // returned render are the window's own client coordinates.
    static std::unique_ptr<CRender> Painted(const wxWindow& window, const std::function<void(CRender&)>& paint)
    {
        const wxSize size = window.GetClientSize();
        auto render = std::make_unique<CRender>();
        EXPECT_TRUE(render->Create(RECT{0, 0, size.x, size.y}, nullptr));
        paint(*render);
        return render;
    }
    static COLORREF At(CRender& render, int x, int y)
    {
        // Surface pixels hold red in the high byte and COLORREF holds it in the low one, so the
        // channels are taken apart and packed again: 0xC8D2DC becomes RGB(200, 210, 220).
        const uint32_t pixel = render.GetSurface().GetRow(y)[x];
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }

    // Members are initialised before the constructor's body runs, so this copy is taken before the
    // body overwrites the global.
    QV::SharedColors m_saved = RenderColors;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "bands");
    RebarBands* bands = new RebarBands(frame);
};

TEST_F(RebarBandsTest, ALabelTakesRoomBeforeItsBandAndIsDrawnThere)
{
    auto* first = new CommandToolbar(bands, kMainToolbarId, MakeToolbarButtons(std::vector<WORD>{40041, 0, 57667}));
    auto* labelled = new CommandToolbar(bands, kSearchToolbarId, MakeToolbarButtons(std::vector<WORD>{40041}));
    bands->AddBand(30004, first);
    // Ends the row of the first toolbar, so the labelled band starts the next one at its left
    // edge. The check for x 0 further down depends on it.
    bands->EndRow();
    bands->AddBandBeside(30013, labelled, L"Search");
    // A band whose window is made for it: the window stands after the label.
    wxWindow* made = bands->AddBand(30003, wxString("Address"), [](wxWindow* parent) { return new wxTextCtrl(parent, wxID_ANY); });
    LayOut();
    EXPECT_EQ(made->GetParent(), bands);
    EXPECT_EQ(bands->GetBand(30003), made);
    ASSERT_TRUE(bands->GetLabelRect(30003).has_value());
    // GetRight is the last column inside a rectangle, hence the + 1: a label at x 0 with width 50
    // ends at 49 and its window starts at 50.
    EXPECT_EQ(made->GetPosition().x, bands->GetLabelRect(30003)->GetRight() + 1);

    EXPECT_FALSE(bands->GetLabelRect(30004).has_value());
    ASSERT_TRUE(bands->GetLabelRect(30013).has_value());
    const wxRect label = *bands->GetLabelRect(30013);
    EXPECT_EQ(label.width, MeasureBarText(L"Search") + 2 * RebarBands::kLabelPadding);
    EXPECT_EQ(labelled->GetPosition().x, label.GetRight() + 1) << "the band's window follows its label";
    EXPECT_EQ(bands->GetBandLabel(30013), L"Search");

    const auto render = Painted(*bands, [this](CRender& r) { bands->Paint(r); });
    // The text is black and the area starts from a green of 210, so a green below 0x60 (96) is
    // counted as text.
    auto darkIn = [&](const wxRect& rect) {
        int count = 0;
        for (int y = rect.y; y <= rect.GetBottom(); ++y)
            for (int x = rect.x; x <= rect.GetRight(); ++x)
                if (GetGValue(At(*render, x, y)) < 0x60)
                    ++count;
        return count;
    };
    EXPECT_GT(darkIn(label), 10) << "the label's text";
    EXPECT_EQ(darkIn(wxRect(label.x, 0, label.width, label.y)), 0) << "nothing above the label's band";

    // The label goes, and its room with it.
    bands->SetBandLabel(30013, L"");
    EXPECT_FALSE(bands->GetLabelRect(30013).has_value());
    EXPECT_EQ(labelled->GetPosition().x, 0);
    // A hidden band shows no label.
    bands->SetBandLabel(30013, L"Tag");
    bands->ShowBand(30013, false);
    EXPECT_FALSE(bands->GetLabelRect(30013).has_value());
}

TEST_F(RebarBandsTest, TheAreaIsAGradientToTheContrastColourThatToolbarsContinue)
{
    auto* toolbar = new CommandToolbar(bands, kMainToolbarId, MakeToolbarButtons(std::vector<WORD>{40041, 0, 57667}));
    auto* second = new CommandToolbar(bands, kWebToolbarId, MakeToolbarButtons(std::vector<WORD>{40041}));
    bands->AddBand(30004, toolbar);
    bands->AddBand(30012, second);
    LayOut();
    const wxSize size = bands->GetClientSize();
    ASSERT_GT(size.y, 40);

    const auto area = Painted(*bands, [this](CRender& r) { bands->Paint(r); });
    // Both pixels are in the last column. The first row must be the plain background and the last
    // row the full contrast step.
    EXPECT_EQ(At(*area, size.x - 1, 0), RenderColors.Background);
    EXPECT_EQ(At(*area, size.x - 1, size.y - 1), QV::ContrastColor(RenderColors.Background, 64));

    // Where a toolbar has no button its pixels are the area's.
    for (CommandToolbar* bar : {toolbar, second}) {
        const auto painted = Painted(*bar, [bar](CRender& r) { bar->Paint(r); });
        // The toolbar paints in its own coordinates, so its position in the bands is added to find
        // the matching area pixel: row 5 of a toolbar at y 30 is row 35 of the area.
        const wxPoint at = bar->GetPosition();
        const int x = bar->GetClientSize().x - 1;
        for (const int y : {0, bar->GetClientSize().y / 2, bar->GetClientSize().y - 1})
            EXPECT_EQ(At(*painted, x, y), At(*area, x + at.x, y + at.y)) << bar->GetToolbarId() << " row " << y;
    }
}

} // namespace
