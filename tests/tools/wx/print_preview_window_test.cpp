/*
 * Draws the preview window into a pixel buffer and checks single pixels against the page rectangle
 * and the job's layout. Nothing is shown on screen: Draw is called directly with a device context
 * over the buffer. The window and the test share one job, so a change of its current page is seen
 * by the next Draw. The pictures have to be made and laid out before drawing, and Draw has to come
 * before At, which reads the buffer it filled.
 */
#include "tools/wx/print_preview_window.h"

#include <gtest/gtest.h>

#include <vector>

#include <wx/frame.h>

#include "imaging/render_colors.h"
#include "platform/cairo_dc.h"
#include "tools/print_folder_fixture.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// A COLORREF (red in the low byte) as a bitmap's pixel (blue in the low byte).
uint32_t PixelOf(COLORREF colour)
{
    // Red and blue change places, green stays. For example, 0x332211 becomes 0x112233.
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// The preview window drawn into a bitmap of the client size it is given.
class CPrintPreviewWindowTest : public fx::PrintFolderFixture {
protected:
    CPrintPreviewWindowTest()
    {
        // The window is a child of the frame and goes with it, so the destructor destroys the
        // frame alone.
        frame = new wxFrame(nullptr, wxID_ANY, "Preview");
        window = new CPrintPreviewWindow(frame, job);
    }
    ~CPrintPreviewWindowTest() override { frame->Destroy(); }

    void Draw(int width, int height)
    {
        m_width = width;
        // An odd filling colour, so a pixel Draw leaves out matches neither the background nor the
        // paper.
        pixels.assign(static_cast<std::size_t>(width) * height, 0x123456);
        Platform::CairoDC dc(pixels.data(), width, height);
        window->Draw(dc, SIZE{width, height});
    }
    // The top byte is masked off, as it carries no colour. x and y must lie inside the size last
    // drawn.
    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * m_width + x] & 0xFFFFFF; }

    wxFrame* frame = nullptr;
    CPrintPreviewWindow* window = nullptr;
    std::vector<uint32_t> pixels;

private:
    int m_width = 0;
};

TEST_F(CPrintPreviewWindowTest, AWindowTooNarrowForThePageShowsOnlyTheBackground)
{
    MakeFolder(3);
    ASSERT_TRUE(job.Layout(nullptr));
    // Too narrow, too low, and the smallest possible client area. None leaves room for a page, and
    // each pixel must still be painted.
    for (const SIZE client : {SIZE{19, 300}, SIZE{300, 20}, SIZE{1, 1}}) {
        SCOPED_TRACE(testing::Message() << client.cx << " x " << client.cy);
        Draw(client.cx, client.cy);
        for (uint32_t pixel : pixels)
            ASSERT_EQ(pixel & 0xFFFFFF, PixelOf(RenderColors.Background));
    }
}

TEST_F(CPrintPreviewWindowTest, ThePageIsCentredAndAsLargeAsFitsWithTheCurrentPageOnIt)
{
    MakeFolder(12);  // red thumbnails, two pages
    // Text off, so the sampled spots can hold only paper or a picture.
    job.ShowHeader = false;
    job.ShowFooter = false;
    job.ShowPageNumbers = false;
    job.Annotations = {};
    ASSERT_TRUE(job.Layout(nullptr));
    const RECT page = window->GetPageRect(SIZE{400, 300});
    // The height is the limit at 400 x 300, so the page runs from margin to margin vertically.
    EXPECT_EQ(page.top, CPrintPreviewWindow::kMargin);
    EXPECT_EQ(page.bottom, 300 - CPrintPreviewWindow::kMargin);
    // left + right equals the client width when both side gaps are equal. An odd remainder shifts
    // it by one.
    EXPECT_NEAR(page.left + page.right, 400, 1) << "centred across, to the pixel";
    // The preview keeps the proportions of the sheet, apart from rounding to whole pixels.
    EXPECT_NEAR(double(page.right - page.left) / (page.bottom - page.top),
                double(job.GetPageRect().right) / job.GetPageRect().bottom, 0.01);

    Draw(400, 300);
    EXPECT_EQ(At(5, 150), PixelOf(RenderColors.Background));
    EXPECT_EQ(At(page.left - 1, 150), PixelOf(RenderColors.Background));
    EXPECT_EQ(At(page.left + 2, page.top + 2), 0xFFFFFFu) << "the paper's margin";
    // The first cell's picture: the printable area starts at the margin.
    const auto toPreview = [&](int x, int y) {
        // Scales the job's units to the preview, multiplying first so the integer division loses
        // less than a pixel. Half the sheet's width lands in the middle of the drawn page.
        return std::pair{page.left + x * (page.right - page.left) / job.GetPageRect().right,
                         page.top + y * (page.bottom - page.top) / job.GetPageRect().bottom};
    };
    const RECT printable = job.GetPrintableRect();
    const SIZE cell = job.GetCellSize();
    const auto [x, y] = toPreview(printable.left + cell.cx / 2, printable.top + cell.cy / 2);
    EXPECT_EQ(At(x, y), fx::kRedPixel);

    // The second page holds three of nine cells: its last cell stays paper.
    job.m_currentPreviewPage = 2;
    // Preview pages count from 1. With 12 pictures, page 2 holds numbers 10 to 12, which fill just
    // its top row.
    Draw(400, 300);
    // Two and a half cells along each axis is the centre of the third column in the third row.
    const auto [lastX, lastY] = toPreview(printable.left + cell.cx * 5 / 2, printable.top + cell.cy * 5 / 2);
    EXPECT_EQ(At(lastX, lastY), 0xFFFFFFu);
    EXPECT_EQ(At(x, y), fx::kRedPixel);
}

} // namespace
