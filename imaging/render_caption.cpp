// The skinned caption's drawing functions of QV::CRender: the stretched
// background, the caption rectangle, the button glyphs and the tip texts.
#include <algorithm>
#include <mutex>
#include <vector>

#include "imaging/draw_target.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "imaging/render.h"
#include "platform/string_table.h"
#include "platform/system_metrics.h"

namespace QV {
namespace {

// The width of each end cap of a stretched bitmap.
constexpr int kCapWidth = 3;

// An image list of glyphs: the bitmap's pixels, blue in the low byte.
struct GlyphList {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

GlyphList LoadGlyphList(UINT id)
{
    GlyphList list;
    Image image;
    if (!LoadBitmapResource(id, image) || image.Pages.empty())
        return list;
    const Page page = image.GetFirstPage();
    const RefPtr<IImageSurfaceLock> lock = CImageLockBase::Create(page);
    if (lock.IsNull())
        return list;
    list.width = page.GetWidth();
    list.height = page.GetHeight();
    list.pixels.resize(static_cast<std::size_t>(list.width) * list.height);
    for (int y = 0; y < list.height; ++y)
        lock->RenderLine(list.pixels.data() + static_cast<std::size_t>(y) * list.width, y, 0, list.width);
    return list;
}

// The two lists, read once for the process.
const GlyphList& Glyphs(bool hot)
{
    static std::once_flag loaded;
    static GlyphList lists[2];
    std::call_once(loaded, [] {
        lists[0] = LoadGlyphList(kCaptionGlyphsBitmap);
        lists[1] = LoadGlyphList(kCaptionHotGlyphsBitmap);
    });
    return lists[hot ? 1 : 0];
}

} // namespace

void CRender::DrawStretchedBitmap(const Page& bitmap, int left, int top, int right, int bottom)
{
    if (bitmap.IsNull() || !m_surface->HasPixels())
        return;
    const int w = bitmap.GetWidth();
    const int h = bitmap.GetHeight();
    const int middle = right - left - 2 * kCapWidth;
    const struct {
        RECT source;
        RECT destination;
    } slices[] = {
        {{0, 0, kCapWidth, h}, {left, top, left + kCapWidth, bottom}},
        {{kCapWidth, 0, w - kCapWidth, h}, {left + kCapWidth, top, left + kCapWidth + middle, bottom}},
        {{w - kCapWidth, 0, w, h}, {right - kCapWidth, top, right, bottom}},
    };
    for (const auto& [source, destination] : slices) {
        // A bitmap narrower than its two caps has no middle to give, and one
        // narrower than a cap has no cap: nothing is read outside it.
        if (IsRectEmpty(source) || IsRectEmpty(destination) || source.left < 0 || source.right > w)
            continue;
        StretchPage(source, destination, bitmap);
    }
}

void CRender::GetCaptionRect(const CaptionWindow& window, RECT& rect)
{
    const bool sizing = (window.style & WS_THICKFRAME) != 0;
    const int frameX = Platform::GetSystemMetrics(sizing ? SM_CXSIZEFRAME : SM_CXFIXEDFRAME);
    const int frameY = Platform::GetSystemMetrics(sizing ? SM_CYSIZEFRAME : SM_CYFIXEDFRAME);
    rect.left = frameX;
    rect.top = frameY;
    rect.right = window.width - frameX;
    rect.bottom = frameY + Platform::GetSystemMetrics(SM_CYCAPTION) - Platform::GetSystemMetrics(SM_CYBORDER);
}

void CRender::DrawCaptionButton(bool hot, const CaptionButton& button, bool pressed)
{
    if (!m_surface->HasPixels())
        return;
    const GlyphList& list = Glyphs(hot);
    const int first = button.glyph * kCaptionGlyphSize;
    if (button.glyph < 0 || first + kCaptionGlyphSize > list.width || list.height < kCaptionGlyphSize)
        return;
    const int half = kCaptionGlyphSize / 2;
    const int shift = hot && pressed ? 2 : 0;
    const int x = (button.rect.left + button.rect.right) / 2 - half + shift;
    const int y = (button.rect.top + button.rect.bottom) / 2 - half + shift;
    const RECT& area = m_surface->GetRect();
    // The mask colour leaves what is there, as an image list's mask does.
    const uint32_t mask = SwapRedBlue(kCaptionGlyphMask);
    for (int row = 0; row < kCaptionGlyphSize; ++row) {
        const int ty = y + row;
        if (ty < area.top || ty >= area.bottom)
            continue;
        const uint32_t* from = list.pixels.data() + static_cast<std::size_t>(row) * list.width + first;
        uint32_t* onto = m_surface->GetRow(ty - area.top);
        for (int column = 0; column < kCaptionGlyphSize; ++column) {
            const int tx = x + column;
            if (tx < area.left || tx >= area.right || (from[column] & 0xFFFFFF) == mask)
                continue;
            onto[tx - area.left] = from[column] & 0xFFFFFF;
        }
    }
}

std::wstring CRender::LoadToolTipText(UINT id)
{
    const wchar_t* text = Platform::FindString(id);
    if (text == nullptr)
        return {};
    std::wstring value(text);
    const std::size_t lineFeed = value.find(L'\n');
    return lineFeed == std::wstring::npos ? value : value.substr(lineFeed + 1);
}

} // namespace QV
