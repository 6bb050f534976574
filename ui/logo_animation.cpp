/*
 * Animates an 8-bit page by rewriting its palette and its pixel indices separately, so the fade
 * and the movement can run at different rates. PaletteStep moves the fade level and copies one of
 * six prepared palettes. PatternStep copies the prepared frame for the current phases and then
 * advances them. Create does both once, so a new page is complete before the first step.
 */
#include "ui/logo_animation.h"

#include <algorithm>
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
            // The cast truncates, so the peak at i = 0 gives 255 and the trough at i = 64 gives 1.
            const double value = 128.0 + 127.0 * std::cos(2.0 * std::numbers::pi * i / 128.0);
            t[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value);
        }
        return t;
    }();
    return table;
}

// The level, phases and prepared frames outlive any one page, so a new page continues where the
// last one stopped.
LogoAnimation& LogoAnimation::Shared()
{
    static LogoAnimation animation;
    return animation;
}

void LogoAnimation::Create(Image& logo, int width, int height)
{
    const Page page = logo.Create(width, height, PixelFormat8);
    // Speed 0 writes the palette without moving the level.
    int speed = 0;
    PaletteStep(page, speed);
    PatternStep(page);
}

// The channels read the same wave a quarter period (32) apart. For k = 0 red is 1, green 127 and
// blue 255, so grey is 383 / 4 + 64 = 159; at level 4 the mix gives 149, 157 and 165. Each result
// is an average of values within a byte, so the shifted channels cannot overlap.
uint32_t LogoAnimation::PaletteEntry(int k, int level)
{
    const int red = T(k + 64);
    const int green = T(k + 32);
    const int blue = T(k);
    const int grey = (blue + green + red) / 4 + 64;
    const int blend = PaletteClass(level);
    auto mix = [blend, grey](int channel) {
        switch (blend) {
        case 0:
            return grey;
        case 1:
            return (15 * grey + channel) / 16;
        case 2:
            return (7 * grey + channel) / 8;
        case 3:
            return (3 * grey + channel) / 4;
        case 4:
            return (grey + channel) / 2;
        default:
            return channel;
        }
    };
    return static_cast<uint32_t>(mix(red)) << 16 | static_cast<uint32_t>(mix(green)) << 8 |
           static_cast<uint32_t>(mix(blue));
}

int LogoAnimation::PaletteClass(int level)
{
    if (level <= 0)
        return 0;
    // Rounds up in groups of four: levels 1 to 4 give 1, 5 to 8 give 2, and 13 to 16 give 4.
    if (level <= 16)
        return (level + 3) / 4;
    return 5;
}

const std::array<uint32_t, 256>& LogoAnimation::Palette(int level)
{
    static const std::array<std::array<uint32_t, 256>, 6> palettes = [] {
        std::array<std::array<uint32_t, 256>, 6> made{};
        // A level of each blend: 0, 4, 8, 12, 16, 20.
        for (int blend = 0; blend < 6; ++blend)
            for (int k = 0; k < 256; ++k)
                made[static_cast<std::size_t>(blend)][static_cast<std::size_t>(k)] = PaletteEntry(k, 4 * blend);
        return made;
    }();
    return palettes[static_cast<std::size_t>(PaletteClass(level))];
}

// The speed is the caller's variable: it is set to 0 when an end is reached, which tells the
// caller that the fade is over. From level 18 a speed of 3 gives 21, which is cut to 20.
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
    const std::array<uint32_t, 256>& entries = Palette(m_level);
    // A page may have fewer than 256 palette entries, and the copy must not run past them.
    const int size = std::min(page.GetPaletteSize(), 256);
    std::copy(entries.begin(), entries.begin() + size, page.GetPalette());
}

namespace {

constexpr int kCycle = 128;

// The phases `step` steps after all four were 0.
std::array<uint8_t, 4> PhasesAt(int step)
{
    // The casts wrap modulo 256, as the stepwise updates in PatternStep do: step 100 gives 100,
    // 56, 44 and 112.
    return {static_cast<uint8_t>(step), static_cast<uint8_t>(-2 * step), static_cast<uint8_t>(3 * step),
            static_cast<uint8_t>(-4 * step)};
}

void ComputePattern(uint8_t* bits, int64_t stride, int height, const std::array<uint8_t, 4>& phases)
{
    const auto [p0, p1, p2, p3] = phases;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bits + stride * y;
        const int rowPart = LogoAnimation::T(p0 + 2 * y) + LogoAnimation::T(p1 + y);
        for (int64_t x = 0; x < stride; ++x) {
            const int column = static_cast<int>(x);
            row[x] = static_cast<uint8_t>(
                (rowPart + LogoAnimation::T(p2 + column) + LogoAnimation::T(p3 + 3 * column)) / 4);
        }
    }
}

} // namespace

// All four phases start at 0 and move together: the first one's place in the
// cycle is the pattern's.
int LogoAnimation::GetCycleStep() const { return m_phases[0] % kCycle; }

void LogoAnimation::DrawPattern(const Page& page)
{
    const int64_t stride = page.GetStride();
    const int height = page.GetHeight();
    const std::size_t frameSize = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // Frames depend only on stride and height, so pages that share both reuse them. Another size
    // replaces the whole set, which takes 128 times the page's bytes: 2 MiB for a stride of 256
    // and 64 rows.
    if (m_cycle.stride != stride || m_cycle.height != height) {
        m_cycle.stride = stride;
        m_cycle.height = height;
        m_cycle.frames.assign(frameSize * kCycle, 0);
        for (int n = 0; n < kCycle; ++n)
            ComputePattern(m_cycle.frames.data() + frameSize * static_cast<std::size_t>(n), stride, height,
                           PhasesAt(n));
    }
    const uint8_t* frame = m_cycle.frames.data() + frameSize * static_cast<std::size_t>(GetCycleStep());
    std::copy(frame, frame + frameSize, page.GetBits());
}

void LogoAnimation::PatternStep(const Page& page)
{
    DrawPattern(page);
    const auto [p0, p1, p2, p3] = m_phases;
    // These increments must match PhasesAt, because the frame is chosen from the first phase
    // alone. After 128 steps the phases are 128, 0, 128 and 0, which all read the table as 0 does.
    m_phases[0] = static_cast<uint8_t>(p0 + 1);
    m_phases[1] = static_cast<uint8_t>(p1 - 2);
    m_phases[2] = static_cast<uint8_t>(p2 + 3);
    m_phases[3] = static_cast<uint8_t>(p3 - 4);
}

} // namespace QV
