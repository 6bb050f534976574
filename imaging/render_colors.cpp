/*
 * Keeps the desktop's values and the shared palette for the process, and derives a palette from
 * those values, a mood and a black-background switch. One mutex covers both stored sets: the
 * getters copy out and the setters copy in while holding it, so a copy never mixes two updates.
 * ComputeSharedColors works from its arguments and stores nothing; SetRenderColors is what
 * publishes a palette.
 */
#include "imaging/render_colors.h"

#include <cmath>
#include <mutex>

#include "base/color_helpers.h"
#include "imaging/pixel_format.h"

namespace QV {
namespace {

// Callers hold ColorsLock for as long as they use the returned reference.
SystemAppearance& CurrentAppearance()
{
    static SystemAppearance appearance = DefaultSystemAppearance();
    return appearance;
}

// Guards the system values and the shared colours.
std::mutex& ColorsLock()
{
    static std::mutex lock;
    return lock;
}

constexpr COLORREF kDarkBackground = 0x303030;

// The frame brush: each channel 32 further from the middle than the highlight.
COLORREF FrameColour(COLORREF highlight)
{
    const int red = GetRValue(highlight);
    const int green = GetGValue(highlight);
    const int blue = GetBValue(highlight);
    // A dark highlight is lightened and a light one darkened; the limit lies just over half the
    // largest sum, 765. The default 0x35, 0x84, 0xE4 sums to 413, so its frame is 21, 100, 196.
    const int delta = red + green + blue < 385 ? 32 : -32;
    return PackClamped(red + delta, green + delta, blue + delta, static_cast<int>(highlight >> 24));
}

} // namespace

SharedColors RenderColors{};

SystemAppearance DefaultSystemAppearance()
{
    SystemAppearance appearance{};
    appearance.Window = RGB(0xFF, 0xFF, 0xFF);
    appearance.WindowText = RGB(0, 0, 0);
    appearance.Highlight = RGB(0x35, 0x84, 0xE4);
    appearance.HighlightText = RGB(0xFF, 0xFF, 0xFF);
    appearance.ButtonFace = RGB(0xF6, 0xF5, 0xF4);
    appearance.DefaultGuiFont.lfHeight = -11;
    appearance.DefaultGuiFont.lfWeight = FW_NORMAL;
    Platform::SetFaceName(appearance.DefaultGuiFont, L"Sans");
    return appearance;
}

SystemAppearance GetSystemAppearance()
{
    std::lock_guard guard(ColorsLock());
    return CurrentAppearance();
}

void SetSystemAppearance(const SystemAppearance& appearance)
{
    std::lock_guard guard(ColorsLock());
    CurrentAppearance() = appearance;
}

void SetRenderColors(const SharedColors& colors)
{
    std::lock_guard guard(ColorsLock());
    RenderColors = colors;
}

SharedColors RenderColorsSnapshot()
{
    std::lock_guard guard(ColorsLock());
    return RenderColors;
}

const std::array<COLORREF, 256>& MoodTable()
{
    static const std::array<COLORREF, 256> table = [] {
        constexpr double kStep = 0.02454369260617026;  // 2π / 256
        // Levels run from 32 to 160, so each fits its byte. Cosine repeats, so i + 170 needs no
        // wrapping: entry 128 has red 32, green 127, blue 128.
        auto level = [](int i) { return static_cast<COLORREF>(static_cast<int>(96 + 64 * std::cos(i * kStep))); };
        std::array<COLORREF, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] = level(i) | level(i + 85) << 8 | level(i + 170) << 16;
        return t;
    }();
    return table;
}

SharedColors ComputeSharedColors(LONG mood, bool blackBackground, const SystemAppearance& system)
{
    SharedColors c{};
    // The mask keeps the index inside the table for any mood: -1 reads entry 255, while 256
    // becomes 0 and takes the fixed dark colour.
    const int moodIndex = mood & 0xFF;
    c.Background = moodIndex == 0 ? kDarkBackground : MoodTable()[static_cast<std::size_t>(moodIndex)];
    c.BackgroundText = 0xFFFFFF;
    c.Border = 0xA0A0A0;
    c.Window = blackBackground ? 0x081018 : ContrastColor(system.Window, 32);
    c.WindowText = blackBackground ? 0xE0E0E0 : system.WindowText;
    c.HighlightText = blackBackground ? 0xFFFFFF : system.HighlightText;
    c.Highlight = blackBackground ? 0x1166CC : system.Highlight;
    c.WindowShade = AverageColor(0x808080, c.Window);
    c.ButtonFace = system.ButtonFace;
    c.BackgroundBrush = Brush{c.Background};
    c.HighlightFrameBrush = Brush{FrameColour(c.Highlight)};
    return c;
}

} // namespace QV
