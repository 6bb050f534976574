// The picture of the animated logo: a moving pattern of palette indices over
// one 8-bit page, and a palette that fades between grey (level 0) and colour
// (level 20). Both are made from one cosine table, and both repeat: the
// pattern every 128 steps, the palette in six blends. The frames of the
// pattern's cycle and the palettes are prepared once and copied at each
// step. The fade level and the pattern's phases are kept here; the logo
// window uses one process-wide animation (Shared). UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/image.h"

namespace QV {

class LogoAnimation {
public:
    static constexpr int kMaxLevel = 20;

    // T[i] = 128 + 127 cos(2 pi i / 128), truncated: two periods, values 1
    // to 255, 127 at the quarter points.
    static const std::array<uint8_t, 256>& Table();
    static uint8_t T(int index) { return Table()[static_cast<uint8_t>(index)]; }

    // The one the logo window animates.
    static LogoAnimation& Shared();

    // The logo as one 8-bit palettised page of the size, its palette for the
    // current level and the pattern drawn once (which advances the phases).
    void Create(Image& logo, int width, int height);
    // Moves the level by `speed` (speed 0 keeps it): above 19 it becomes 20,
    // at 0 or below 0, and the speed then 0. Rewrites the page's palette for
    // the level.
    void PaletteStep(const Page& page, int& speed);
    // Every byte of every stored row, up to the stride, from the phases; the
    // phases then move on.
    void PatternStep(const Page& page);

    // Palette entry k (0x00RRGGBB) for a level.
    static uint32_t PaletteEntry(int k, int level);
    // The palette of a level, made once: levels that blend alike share one.
    static const std::array<uint32_t, 256>& Palette(int level);
    // Which of the shared palettes a level shows (equal: the same colours).
    static int PaletteClass(int level);

    int GetLevel() const { return m_level; }
    const std::array<uint8_t, 4>& GetPhases() const { return m_phases; }
    // The pattern's place in its cycle (the table repeats every 128 steps,
    // and so does the pattern): equal places, equal pixel indices.
    int GetCycleStep() const;

private:
    // The pattern for the phases, every byte of every stored row up to the
    // stride, copied from the cycle prepared for the page's size (made at
    // the first step on a page of that size).
    void DrawPattern(const Page& page);

    int m_level = 0;
    std::array<uint8_t, 4> m_phases{};
    // The 128 pattern frames of one page size, computed once.
    struct Cycle {
        int64_t stride = 0;
        int height = 0;
        std::vector<uint8_t> frames;
    };
    Cycle m_cycle;
};

} // namespace QV
