/*
 * Derives a screen's physical size from its pixels and logical resolution and hands both to the
 * platform layer.
 */
#include "imaging/wx/display_device_caps.h"

#include <wx/display.h>

#include "platform/win_types.h"

namespace QV {

namespace {

constexpr int kStandardPixelsPerInch = 96;
constexpr int kTenthsOfMillimetrePerInch = 254;

int Millimetres(int pixels, int pixelsPerInch)
{
    const int resolution = pixelsPerInch > 0 ? pixelsPerInch : kStandardPixelsPerInch;
    // The factor 10 turns tenths into whole millimetres: 1920 pixels at 96 per inch give 1920 ×
    // 254 / 960 = 508.
    return MulDiv(pixels, kTenthsOfMillimetrePerInch, resolution * 10);
}

} // namespace

Platform::DeviceCaps DeviceCapsOf(const wxSize& pixels, const wxSize& pixelsPerInch)
{
    Platform::DeviceCaps caps;
    caps.HorzRes = pixels.x;
    caps.VertRes = pixels.y;
    caps.HorzSize = Millimetres(pixels.x, pixelsPerInch.x);
    caps.VertSize = Millimetres(pixels.y, pixelsPerInch.y);
    return caps;
}

void InstallDisplayDeviceCaps()
{
    const wxDisplay display;  // the primary display
    Platform::SetScreenDeviceCaps(DeviceCapsOf(display.GetGeometry().GetSize(), wxGetDisplayPPI()));
}

} // namespace QV
