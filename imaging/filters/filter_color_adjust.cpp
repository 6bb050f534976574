/*
 * Recolours an image by percentages. AdjustPixels does the arithmetic in a fixed order:
 * brightness, the three colour factors, contrast, a clamp to 0..255, then hue, saturation and
 * lightness. Apply feeds it the palette of a paletted page or, for other formats, one row after
 * another, and stores the outcome in a new page of the result. The settings are offsets from 100
 * percent, limited when Factor turns them into multipliers.
 */
#include "imaging/filters/filter_color_adjust.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/property_archive.h"
#include "imaging/color_space.h"
#include "imaging/filters/filter_settings_dialogs.h"
#include "imaging/filters/filter_support.h"
#include "imaging/image.h"
#include "imaging/image_surface_lock.h"
#include "imaging/pixel_format.h"

using QV::Filters::RowBuffer;

namespace {

constexpr UINT kColorAdjustTitleId = 345;

// Maps a setting to the percentage given to MulDiv: 0 becomes 100, which leaves a value as it is.
// Read does not check ranges, so a stored setting beyond the limit is cut here.
int Factor(int percent)
{
    return 100 + std::clamp(percent, -CFilterColorAdjust::kPercentLimit, CFilterColorAdjust::kPercentLimit);
}

int Clamp(int value) { return std::clamp(value, 0, 255); }

} // namespace

std::wstring CFilterColorAdjust::GetTitle() { return QV::Filters::GetFilterTitle(kColorAdjustTitleId); }

void CFilterColorAdjust::Read(QV::IPropertyArchive& archive)
{
    // The keys must stay the same as in Write, or saved settings are not found again.
    archive.ReadInt(L"Contrast", Contrast);
    archive.ReadInt(L"Brightness", Brightness);
    archive.ReadInt(L"Red", Red);
    archive.ReadInt(L"Green", Green);
    archive.ReadInt(L"Blue", Blue);
    archive.ReadInt(L"Hue", Hue);
    archive.ReadInt(L"Saturation", Saturation);
    archive.ReadInt(L"Lightness", Lightness);
}

void CFilterColorAdjust::Write(QV::IPropertyArchive& archive) const
{
    archive.WriteInt(L"Contrast", Contrast);
    archive.WriteInt(L"Brightness", Brightness);
    archive.WriteInt(L"Red", Red);
    archive.WriteInt(L"Green", Green);
    archive.WriteInt(L"Blue", Blue);
    archive.WriteInt(L"Hue", Hue);
    archive.WriteInt(L"Saturation", Saturation);
    archive.WriteInt(L"Lightness", Lightness);
}

bool CFilterColorAdjust::DisplaySettingsDialog(const QV::Image& image)
{
    const auto dialog = QV::GetFilterSettingsDialogs().ColorAdjust;
    return dialog != nullptr && dialog(*this, image);
}

bool CFilterColorAdjust::AdjustPixels(const uint32_t* src, uint32_t* dst, int count) const
{
    const int brightness = Factor(Brightness);
    const int red = Factor(Red);
    const int green = Factor(Green);
    const int blue = Factor(Blue);
    const int contrast = Factor(Contrast);
    const int hue = Factor(Hue);
    const int saturation = Factor(Saturation);
    const int lightness = Factor(Lightness);
    // With all three at 0 the conversion is skipped, as integer HLS and back can shift a colour by
    // rounding.
    const bool hls = Hue != 0 || Saturation != 0 || Lightness != 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t value = src[i];
        int r = static_cast<int>((value >> 16) & 0xFF);
        int g = static_cast<int>((value >> 8) & 0xFF);
        int b = static_cast<int>(value & 0xFF);
        if (Brightness != 0) {
            r = MulDiv(r, brightness, 100);
            g = MulDiv(g, brightness, 100);
            b = MulDiv(b, brightness, 100);
        }
        r = MulDiv(r, red, 100);
        g = MulDiv(g, green, 100);
        b = MulDiv(b, blue, 100);
        // Contrast spreads values around 128: a factor of 120 takes 228 to 248, and 8 to -16,
        // which the clamp raises to 0.
        if (Contrast != 0) {
            r = MulDiv(r - 128, contrast, 100) + 128;
            g = MulDiv(g - 128, contrast, 100) + 128;
            b = MulDiv(b - 128, contrast, 100) + 128;
        }
        // Clamping waits until after contrast so that an overshoot can come back: 200 brightened
        // by 150 percent is 300, and a contrast factor of 50 makes it 214; clamped to 255 first,
        // it would end at 192.
        r = Clamp(r);
        g = Clamp(g);
        b = Clamp(b);
        if (hls) {
            int h = 0, s = 0, l = 0;
            QV::RgbToHls(r, g, b, h, s, l);
            h = Clamp(MulDiv(h, hue, 100));
            s = Clamp(MulDiv(s, saturation, 100));
            l = Clamp(MulDiv(l, lightness, 100));
            QV::HlsToRgb(h, s, l, r, g, b);
        }
        dst[i] = (value & 0xFF000000u) | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                 static_cast<uint32_t>(b);
    }
    return true;
}

bool CFilterColorAdjust::Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const
{
    QV::IStatus& progress = QV::Filters::StatusOrNull(status);
    source.CopyExtraInfo(result);
    // The loop runs over its own copy of the list, so creating pages cannot disturb it even if
    // result is the same object as source.
    const std::vector<QV::Page> pages = source.Pages;
    for (const QV::Page& from : pages) {
        const QV::Page page = result.CreatePage(from.GetRect(), from.GetFormat());
        const int w = from.GetWidth();
        const int h = from.GetHeight();
        if (QV::IsPalettedFormat(from.GetFormat())) {
            // Changing the palette recolours every pixel that refers to it, so the indices are
            // copied as they stand.
            AdjustPixels(from.GetPalette(), page.GetPalette(), from.GetPaletteSize());
            std::memcpy(page.GetBits(), from.GetBits(), static_cast<std::size_t>(from.GetStride()) * h);
        } else {
            const QV::RefPtr<QV::IImageSurfaceLock> in = QV::CImageLockBase::Create(from);
            const QV::RefPtr<QV::IImageSurfaceLock> out = QV::CImageLockBase::Create(page);
            if (!in || !out)
                throw std::bad_alloc();
            // Rows rendered for display lose their alpha, which would leave a
            // page with alpha wholly transparent; such pages are adjusted as
            // stored and keep it.
            const bool alpha = QV::HasAlpha(from.GetFormat());
            const RowBuffer row(static_cast<std::size_t>(w));
            for (int y = 0; y < h; ++y) {
                if (alpha)
                    in->GetLine(row.get(), y, 0, w);
                else
                    in->RenderLine(row.get(), y, 0, w);
                // Working in place is fine because each pixel is read before its own slot is
                // written and depends on no other.
                AdjustPixels(row.get(), row.get(), w);
                out->SetLine(row.get(), y, 0, w);
                progress.Progress(y, h);
                // After a cancel the result keeps the pages made so far, the last one only partly
                // filled.
                if (progress.IsCancelled())
                    return false;
            }
        }
        QV::Filters::CopyPageAttributes(from, page);
    }
    return true;
}
