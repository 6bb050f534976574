/*
 * Renders small known pictures through CRender and a WxDrawTarget into in-memory bitmaps, then
 * reads single pixels back to check placement, clipping and scaling. Drawing through a
 * CBackBufferDC and the refresh of the shared render colours and brushes are checked too. In the
 * drawing tests the DC lives in an inner block, so that it has let go of the bitmap before PixelOf
 * reads it.
 */
#include "imaging/wx/wx_draw_target.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "base/process_globals.h"
#include "base/wx/toolkit_globals.h"
#include "imaging/image_surface_lock.h"
#include "imaging/render.h"
#include "imaging/wx/back_buffer_dc.h"
#include "imaging/wx/system_appearance.h"

namespace {

using namespace QV;

// The toolkit runs for the whole test program (wx_environment_test.cpp).

wxColour PixelOf(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST(WxDrawTarget, APictureReachesTheDCInItsClipBox)
{
    wxBitmap bitmap(8, 6, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetClippingRegion(2, 1, 4, 3);
        WxDrawTarget target(dc);
        // The region is given as position and size, the clip box as edges: 2 + 4 = 6 and 1 + 3 =
        // 4. Right and bottom are exclusive, so (5, 3) is the last pixel inside.
        const RECT clip = target.GetClipBox();
        EXPECT_EQ(clip.left, 2);
        EXPECT_EQ(clip.top, 1);
        EXPECT_EQ(clip.right, 6);
        EXPECT_EQ(clip.bottom, 4);

        CRender render;
        ASSERT_TRUE(render.Create(RECT{0, 0, 8, 6}, &target));
        render.Fill(nullptr, RGB(0x20, 0x40, 0x60));
        // Covers x 0 to 2 and y 0 to 1, of which only pixel (2, 1) lies in the clip box.
        const RECT corner{0, 0, 3, 2};
        render.Fill(&corner, RGB(0xF0, 0x80, 0x10));
        render.BlitToTarget();
    }
    EXPECT_EQ(PixelOf(bitmap, 2, 1), wxColour(0xF0, 0x80, 0x10));
    EXPECT_EQ(PixelOf(bitmap, 5, 3), wxColour(0x20, 0x40, 0x60));
    EXPECT_EQ(PixelOf(bitmap, 1, 1), *wxBLACK) << "outside the clip box";
    EXPECT_EQ(PixelOf(bitmap, 6, 4), *wxBLACK) << "outside the clip box";
}

// A DC whose origin is moved (a back buffer over part of a window) gets the
// picture at its logical place.
TEST(WxDrawTarget, APictureReachesABackBufferAtItsLogicalPlace)
{
    wxBitmap bitmap(6, 4, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        const wxRect area(3, 0, 3, 4);
        CBackBufferDC buffer(dc, &area);
        WxDrawTarget target(buffer);
        CRender render;
        ASSERT_TRUE(render.Create(RECT{0, 0, 6, 4}, &target));
        render.Fill(nullptr, RGB(0x20, 0x40, 0x60));
        // In the picture's coordinates. Were the picture put at the buffer's own corner, its
        // column 1 would land on bitmap column 4 and the check at (4, 2) would find the first
        // fill's colour.
        const RECT right{4, 0, 6, 4};
        render.Fill(&right, RGB(0xF0, 0x80, 0x10));
        render.BlitToTarget();
    }
    EXPECT_EQ(PixelOf(bitmap, 3, 1), wxColour(0x20, 0x40, 0x60));
    EXPECT_EQ(PixelOf(bitmap, 4, 2), wxColour(0xF0, 0x80, 0x10));
    EXPECT_EQ(PixelOf(bitmap, 1, 1), *wxWHITE) << "outside the buffered area";
}

TEST(WxDrawTarget, DrawPageToDCPaintsTheScaledPage)
{
    Image image;
    const Page page = image.CreatePage(RECT{0, 0, 2, 1}, PixelFormat24);
    // Red is the high byte here, unlike in RGB(), which puts it in the low one.
    const uint32_t pixels[2] = {0x00FF0000, 0x000000FF};
    CImageLockBase::Create(page)->SetLine(pixels, 0, 0, 2);
    wxBitmap bitmap(4, 2, 24);
    {
        wxMemoryDC dc(bitmap);
        WxDrawTarget target(dc);
        // Doubling each side makes columns 0 and 1 red, 2 and 3 blue. The checks use the outermost
        // columns, away from the seam, where smoothing could mix the two.
        CRender::DrawPageToDC(RECT{0, 0, 4, 2}, target, page);
    }
    EXPECT_EQ(PixelOf(bitmap, 0, 1), wxColour(0xFF, 0, 0));
    EXPECT_EQ(PixelOf(bitmap, 3, 0), wxColour(0, 0, 0xFF));
}

TEST(CBackBufferDC, DrawingReachesTheDCWhenTheBufferGoes)
{
    wxBitmap bitmap(6, 6, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        const wxRect area(2, 2, 3, 3);
        {
            // The buffer must go before the DC it paints into, hence a block of its own.
            CBackBufferDC buffer(dc, &area);
            buffer.SetPen(*wxTRANSPARENT_PEN);
            buffer.SetBrush(*wxRED_BRUSH);
            buffer.DrawRectangle(0, 0, 6, 6);  // logical coordinates of the DC; only the area is buffered
        }
    }
    EXPECT_EQ(PixelOf(bitmap, 3, 3), *wxRED);
    EXPECT_EQ(PixelOf(bitmap, 4, 4), *wxRED);
    EXPECT_EQ(PixelOf(bitmap, 1, 1), *wxWHITE);
    EXPECT_EQ(PixelOf(bitmap, 5, 5), *wxWHITE);
}

TEST(SystemAppearance, RefreshRenderColorsTakesTheDesktopsValuesAndMakesTheBrushes)
{
    const SystemAppearance appearance = ReadSystemAppearance();
    // A negative height in a LOGFONT gives the character height, not the cell height.
    EXPECT_LT(appearance.DefaultGuiFont.lfHeight, 0);
    EXPECT_GE(appearance.DefaultGuiFont.lfWeight, 100);
    EXPECT_NE(appearance.Window, appearance.WindowText);

    const bool black = g_Application.Settings().BlackBackground;
    const SystemAppearance before = GetSystemAppearance();
    // Set before the refresh, so that the colours checked don't depend on the setting the test
    // found.
    g_Application.ChangeSettings([](ApplicationSettings& settings) { settings.BlackBackground = false; });
    RefreshRenderColors();
    EXPECT_EQ(RenderColors.WindowText, appearance.WindowText);
    EXPECT_EQ(g_ToolkitGlobals.backgroundBrush.GetColour().GetRGB(), RenderColors.Background);
    EXPECT_EQ(g_ToolkitGlobals.highlightBrush.GetColour().GetRGB(), RenderColors.Highlight);
    EXPECT_EQ(g_ToolkitGlobals.highlightFrameBrush.GetColour().GetRGB(), RenderColors.HighlightFrameBrush.Color);
    // The brushes and settings outlive this test. EXPECT carries on after a failure, so the lines
    // from here on still run; an ASSERT above would skip them.
    g_ToolkitGlobals.backgroundBrush = wxBrush();
    g_ToolkitGlobals.highlightBrush = wxBrush();
    g_ToolkitGlobals.highlightFrameBrush = wxBrush();
    g_Application.ChangeSettings([black](ApplicationSettings& settings) { settings.BlackBackground = black; });
    SetSystemAppearance(before);
}

} // namespace
