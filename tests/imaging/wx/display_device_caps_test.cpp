/*
 * Checks the screen size in pixels and millimetres, first computed from given values, then
 * installed from the real primary display.
 */
#include "imaging/wx/display_device_caps.h"

#include <gtest/gtest.h>
#include <wx/display.h>

namespace {

TEST(DisplayDeviceCaps, MillimetresFollowTheResolution)
{
    // Millimetres are pixels / ppi × 25.4, rounded to nearest: 1080 / 96 × 25.4 = 285.75 gives
    // 286. A ppi of 0 or below counts as 96.
    const struct {
        wxSize pixels;
        wxSize ppi;
        int horzSize;
        int vertSize;
    } cases[] = {
        {{1920, 1080}, {96, 96}, 508, 286},
        {{1024, 768}, {81, 81}, 321, 241},
        {{3840, 2160}, {192, 192}, 508, 286},
        {{1920, 1080}, {0, -1}, 508, 286},  // unknown: the standard 96
    };
    for (const auto& c : cases) {
        const QV::Platform::DeviceCaps caps = QV::DeviceCapsOf(c.pixels, c.ppi);
        EXPECT_EQ(caps.HorzRes, c.pixels.x);
        EXPECT_EQ(caps.VertRes, c.pixels.y);
        EXPECT_EQ(caps.HorzSize, c.horzSize) << c.pixels.x << " at " << c.ppi.x;
        EXPECT_EQ(caps.VertSize, c.vertSize) << c.pixels.y << " at " << c.ppi.y;
    }
}

TEST(DisplayDeviceCaps, TheInstalledValuesAreThePrimaryDisplays)
{
    QV::InstallDisplayDeviceCaps();
    const QV::Platform::DeviceCaps caps = QV::Platform::GetScreenDeviceCaps();
    // Reset before the checks, so the installed values don't reach later tests.
    QV::Platform::SetScreenDeviceCaps({});
    const wxRect geometry = wxDisplay().GetGeometry();
    EXPECT_EQ(caps.HorzRes, geometry.width);
    EXPECT_EQ(caps.VertRes, geometry.height);
    EXPECT_GT(caps.HorzSize, 0);
    EXPECT_GT(caps.VertSize, 0);
}

} // namespace
