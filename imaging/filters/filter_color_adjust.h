// The colour adjust filter: contrast, brightness, the three channels and hue,
// saturation and lightness of every pixel scaled by percentages. Run by the
// filter command after its settings dialog, and by that dialog's preview.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_types.h"

namespace QV {
class IPropertyArchive;
class IStatus;
class Image;
} // namespace QV

class CFilterColorAdjust {
public:
    // A percentage p scales by (100 + p) / 100. The arithmetic bounds each to
    // ±kPercentLimit, where every step still fits in 32 bits; the settings keep
    // what was typed.
    static constexpr int kPercentLimit = 20000;

    RECT rect{};
    bool hasRect = false;
    int Contrast = 0;  // around the middle value 128
    int Brightness = 0;
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    int Hue = 0;
    int Saturation = 0;
    int Lightness = 0;

    static std::wstring GetKey() { return L"ColorAdjust"; }
    static std::wstring GetTitle();
    // A value the section lacks leaves its member as it is.
    void Read(QV::IPropertyArchive& archive);
    void Write(QV::IPropertyArchive& archive) const;
    // The settings dialog with a live preview of the image; true on OK. False
    // when no dialog can be shown.
    bool DisplaySettingsDialog(const QV::Image& image);

    // Adjusts count pixels (blue in the low byte, alpha on top, which is kept);
    // src and dst may be the same. Always true.
    bool AdjustPixels(const uint32_t* src, uint32_t* dst, int count) const;
    // Every page in its own format: paletted pages by their palette (indices
    // unchanged, no progress), the others row by row with progress and
    // cancellation. Pages with alpha keep it. False when cancelled.
    bool Apply(const QV::Image& source, QV::Image& result, QV::IStatus* status) const;
};
