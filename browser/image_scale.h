// The zoom setting of an image window: one of four fitting rules or a fixed
// percentage, the displayed size it gives an image in an area, and its text
// form (the normal view stores it as text; the scale commands set it from text).
// Plain values, no toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win_types.h"

class ImageScale {
public:
    enum Mode : int32_t {
        Fit = 0,      // always fit the area, keeping the proportions
        Fill = 1,     // fit the fill size given by the caller
        Up = 2,       // fit only an image smaller than the area both ways, else the percent
        Down = 3,     // fit only an image that does not fit, else the percent
        Percent = 4,  // the percent
    };
    // Every operation that sets the percent keeps it within these.
    static constexpr int32_t kMinPercent = 1;
    static constexpr int32_t kMaxPercent = 1000;
    // Factors are 16.16 fixed point: this is 100 %.
    static constexpr int kUnity = 65536;

    ImageScale() = default;
    ImageScale(int32_t mode, int32_t percent) : m_mode(mode), m_percent(percent) {}

    int32_t GetMode() const { return m_mode; }
    int32_t GetPercent() const { return m_percent; }

    // The 16.16 factor of the scale for an image in an area; -1 for an image
    // without width or height when the rule fits it.
    static int GetFitFactor(SIZE area, const ImageScale& scale, SIZE image, SIZE fill);
    // The image's displayed size: its sides times the factor, each at least 1.
    static SIZE GetScaledSize(SIZE image, const ImageScale& scale, SIZE fill, SIZE area);

    // The mode's text from the string table ("Fit", "Fill", "Up", "Down"), or
    // the percent as "75%".
    std::wstring ToString() const;
    // Sets the scale from a text: a mode's text anywhere in it (in any case;
    // Fill before Fit, Up and Down reset the percent to 100), a ratio "n:d", or
    // a number of percent. True when the mode or the percent changed.
    bool Parse(std::wstring_view text);

    bool operator==(const ImageScale& other) const = default;

private:
    int32_t m_mode = Percent;
    int32_t m_percent = 100;
};
