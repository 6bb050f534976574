#include "platform/desktop_background.h"

#include <gtest/gtest.h>

#include "base/scoped_env.h"

namespace {

using namespace QV::Platform;

TEST(DesktopBackground, ParsesHexColoursAndRefusesTheRest)
{
    const struct {
        const char* text;
        std::optional<COLORREF> color;
    } cases[] = {
        {"#023c88", RGB(0x02, 0x3C, 0x88)}, {"#FFfe00", RGB(0xFF, 0xFE, 0x00)}, {"#abc", RGB(0xAA, 0xBB, 0xCC)},
        {"023c88", std::nullopt},           {"#023c8", std::nullopt},           {"#023c8g", std::nullopt},
        {"#", std::nullopt},                {"", std::nullopt},                 {nullptr, std::nullopt},
        {"rgb(1,2,3)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseHexColor(c.text), c.color) << (c.text ? c.text : "(null)");
}

// The desktop's own default, read from a settings store in memory.
TEST(DesktopBackground, ReadsTheDesktopsDefaultColour)
{
    QV::Test::ScopedEnv backend("GSETTINGS_BACKEND", "memory");
    EXPECT_EQ(DesktopBackgroundColor(), RGB(0x02, 0x3C, 0x88));
}

} // namespace
