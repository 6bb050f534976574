/*
 * Checks how the shared drawing colours come out of the mood, the black background switch and the
 * system appearance. The tests of MoodTable and ComputeSharedColors work on plain arguments, while
 * the last one goes through the application's settings and the global RenderColors that
 * CRender::RefreshColors updates. Colours are COLORREF values, with red in the lowest byte.
 */
#include "imaging/render_colors.h"

#include <gtest/gtest.h>

#include "base/process_globals.h"
#include "imaging/render.h"

namespace {

using namespace QV;

TEST(RenderColorsTest, MoodTableFollowsThreeShiftedCosines)
{
    struct Case {
        int index;
        COLORREF colour;
    };
    for (const Case& c : {Case{0, 0x3F40A0}, Case{1, 0x403F9F}, Case{64, 0x962860}, Case{128, 0x807F20},
                          Case{255, 0x3D419F}})
        EXPECT_EQ(MoodTable()[static_cast<std::size_t>(c.index)], c.colour) << "entry " << c.index;
}

SystemAppearance Desktop()
{
    SystemAppearance system = DefaultSystemAppearance();
    system.Window = 0xFFFFFF;
    system.WindowText = 0x101010;
    system.Highlight = 0xE0C0A0;
    system.HighlightText = 0x202020;
    system.ButtonFace = 0xD0D0D0;
    return system;
}

TEST(RenderColorsTest, SharedColoursFollowMoodAndBlackBackground)
{
    struct Case {
        const char* name;
        LONG mood;
        bool black;
        SharedColors expected;
    };
    // The last value of a row is the highlight frame's brush, each channel of the highlight moved
    // by 0x20. 0x1166CC sums to 17 + 102 + 204 = 323, not above 384, so its frame is the brighter
    // 0x3186EC; 0xE0C0A0 sums to 576 and gets the darker 0xC0A080.
    const Case cases[] = {
        {"black", 0, true,
         {0x303030, 0xFFFFFF, 0xA0A0A0, 0x081018, 0xE0E0E0, 0xFFFFFF, 0x1166CC, 0x44484C, 0xD0D0D0, {0x303030},
          {0x3186EC}}},
        {"only the mood's low byte counts", 0x100, true,
         {0x303030, 0xFFFFFF, 0xA0A0A0, 0x081018, 0xE0E0E0, 0xFFFFFF, 0x1166CC, 0x44484C, 0xD0D0D0, {0x303030},
          {0x3186EC}}},
        // The window colour made darker (its sum exceeds 384), the bright
        // highlight's frame darker still.
        {"system colours", 64, false,
         {0x962860, 0xFFFFFF, 0xA0A0A0, 0xDFDFDF, 0x101010, 0x202020, 0xE0C0A0, 0xAFAFAF, 0xD0D0D0, {0x962860},
          {0xC0A080}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSharedColors(c.mood, c.black, Desktop()), c.expected) << c.name;
}

TEST(RenderColorsTest, RefreshColorsReadsTheSettingsAndTheSystemValues)
{
    // Settings and system appearance are both process-wide, so they are kept here and put back at
    // the end for later tests.
    const ApplicationSettings saved = g_Application.Settings();
    const SystemAppearance system = GetSystemAppearance();
    SetSystemAppearance(Desktop());
    g_Application.ChangeSettings([](ApplicationSettings& settings) {
        settings.Mood = 64;
        settings.BlackBackground = false;
    });
    CRender::RefreshColors();
    EXPECT_EQ(RenderColors, ComputeSharedColors(64, false, Desktop()));
    EXPECT_EQ(RenderColors.BackgroundBrush.Color, 0x962860u);
    g_Application.ChangeSettings([&saved](ApplicationSettings& settings) { settings = saved; });
    SetSystemAppearance(system);
}

} // namespace
