/*
 * Fits a picture to its place and opens its address on a click, and turns histogram tables into a
 * picture of its own. The bars are drawn only by Update, which neither watches the record nor
 * invalidates the frame, so whoever changes data calls Update and then repaints. The histogram's
 * Render just stretches the last result.
 */
#include "ui/frames/frame_image.h"

#include <cmath>
#include <cstdint>

#include "base/shell_open.h"
#include "imaging/pixel_operations.h"
#include "imaging/render.h"

FrameImage::FrameImage(IFrameParent* parent) : FrameHover<Frame, 1>(parent) {}

void FrameImage::Layout(WindowPosList&, QV::CRender&, const RECT& available)
{
    // Without pages the frame takes the full width and no height.
    if (image.Pages.empty()) {
        rect = RECT{available.left, available.top, available.right, available.top};
        return;
    }
    rect = QV::OffsetRect(image.GetBoundingRect(), available.left, available.top);
    const int width = QV::RectWidth(rect);
    const int availableWidth = QV::RectWidth(available);
    const int spare = availableWidth - width;
    if (spare > 0) {
        rect = QV::OffsetRect(rect, spare / 2, 0);
        return;
    }
    rect.right = rect.left + availableWidth;
    // The height is scaled by the width ratio in 4096ths: 800 x 600 in a place 200 wide gives a
    // ratio of 1024 and a height of 150.
    rect.bottom = rect.top + MulDiv(QV::RectHeight(rect), MulDiv(availableWidth, 4096, width), 4096);
}

void FrameImage::Render(QV::CRender& render)
{
    if (!image.Pages.empty())
        image.GetFirstPage().Render(render.GetSurface(), rect);
}

void FrameImage::OnLButtonUp(const POINT& point)
{
    if (!url.empty() && QV::PtInRect(rect, point))
        QV::ShellOpenOrExplain(url);
}

FrameHistorgram::FrameHistorgram(IFrameParent* parent) : Frame(parent)
{
    // Update writes straight into the picture's rows, so the picture has to exist first.
    picture.Create(kPictureWidth, kPictureHeight, QV::PixelFormat32);
    Update();
}

void FrameHistorgram::Layout(WindowPosList&, QV::CRender&, const RECT& available)
{
    rect = available;
    rect.bottom = rect.top + kFrameHeight;
}

void FrameHistorgram::Render(QV::CRender& render)
{
    render.StretchPage(RECT{0, 0, kPictureWidth, kPictureHeight}, rect, picture.GetFirstPage());
}

void FrameHistorgram::Update()
{
    const QV::Page page = picture.GetFirstPage();
    // The bar height of each column of each table, in rows.
    double heights[3][kPictureWidth] = {};
    if (data != nullptr && data->Max != 0) {
        // With a maximum of 400 the scale is 5, so a count of 100 rises to 50 rows. The test for 0
        // above keeps this from dividing by zero.
        const double scale = kPictureHeight / std::sqrt(static_cast<double>(data->Max));
        const uint32_t* tables[3] = {data->Blue, data->Green, data->Red};
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < kPictureWidth; ++x)
                heights[k][x] = scale * std::sqrt(static_cast<double>(tables[k][x]));
    }
    constexpr uint32_t channels[3] = {0xFF, 0xFF00, 0xFF0000};
    for (int i = 0; i < kPictureHeight; ++i) {
        // Row 0 of the bars is the bottom row of the picture.
        auto* row = reinterpret_cast<uint32_t*>(page.GetRow(kPictureHeight - 1 - i));
        for (int x = 0; x < kPictureWidth; ++x) {
            uint32_t pixel = 0xFF000000;
            // Overlapping bars mix by OR: blue and green give cyan, all three white.
            for (int k = 0; k < 3; ++k)
                if (i < heights[k][x])
                    pixel |= channels[k];
            row[x] = pixel;
        }
    }
}
