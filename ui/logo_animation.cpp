#include "ui/logo_animation.h"

#include <cmath>
#include <numbers>

namespace QV {

const std::array<uint8_t, 256>& LogoAnimation::Table()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            // Where the cosine is zero the sum is taken from just below 128,
            // so every quarter point holds 127 whatever the rounding of pi.
            if (i % 32 == 0 && (i / 32) % 2 == 1) {
                t[static_cast<std::size_t>(i)] = 127;
                continue;
            }
            const double value = 128.0 + 127.0 * std::cos(2.0 * std::numbers::pi * i / 128.0);
            t[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value);
        }
        return t;
    }();
    return table;
}

LogoAnimation& LogoAnimation::Shared()
{
    static LogoAnimation animation;
    return animation;
}

void LogoAnimation::Create(Image& logo, int width, int height)
{
    const Page page = logo.Create(width, height, PixelFormat8);
    int speed = 0;
    PaletteStep(page, speed);
    PatternStep(page);
}

uint32_t LogoAnimation::PaletteEntry(int k, int level)
{
    const int red = T(k + 64);
    const int green = T(k + 32);
    const int blue = T(k);
    const int grey = (blue + green + red) / 4 + 64;
    auto mix = [level, grey](int channel) {
        if (level <= 0)
            return grey;
        if (level <= 4)
            return (15 * grey + channel) / 16;
        if (level <= 8)
            return (7 * grey + channel) / 8;
        if (level <= 12)
            return (3 * grey + channel) / 4;
        if (level <= 16)
            return (grey + channel) / 2;
        return channel;
    };
    return static_cast<uint32_t>(mix(red)) << 16 | static_cast<uint32_t>(mix(green)) << 8 |
           static_cast<uint32_t>(mix(blue));
}

void LogoAnimation::PaletteStep(const Page& page, int& speed)
{
    if (speed > 0) {
        m_level += speed;
        if (m_level > kMaxLevel - 1) {
            m_level = kMaxLevel;
            speed = 0;
        }
    } else if (speed < 0) {
        m_level += speed;
        if (m_level <= 0) {
            m_level = 0;
            speed = 0;
        }
    }
    uint32_t* palette = page.GetPalette();
    const int size = page.GetPaletteSize();
    for (int k = 0; k < size; ++k)
        palette[k] = PaletteEntry(k, m_level);
}

void LogoAnimation::PatternStep(const Page& page)
{
    const int64_t stride = page.GetStride();
    uint8_t* bits = page.GetBits();
    const auto [p0, p1, p2, p3] = m_phases;
    for (int y = 0; y < page.GetHeight(); ++y) {
        uint8_t* row = bits + stride * y;
        const int rowPart = T(p0 + 2 * y) + T(p1 + y);
        for (int64_t x = 0; x < stride; ++x) {
            const int column = static_cast<int>(x);
            row[x] = static_cast<uint8_t>((rowPart + T(p2 + column) + T(p3 + 3 * column)) / 4);
        }
    }
    m_phases[0] = static_cast<uint8_t>(p0 + 1);
    m_phases[1] = static_cast<uint8_t>(p1 - 2);
    m_phases[2] = static_cast<uint8_t>(p2 + 3);
    m_phases[3] = static_cast<uint8_t>(p3 - 4);
}

} // namespace QV
