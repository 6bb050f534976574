/*
 * Checks the conversions between what a filter page shows in its edit fields and what the filters
 * store: typed text to integers, angles modulo 360, and resolutions between pixels per metre and
 * figures per inch or per centimetre. In the unit change tests the shown figures first become the
 * filter's resolution, which is then converted to figures of the new unit, and the size is
 * multiplied or divided by a figure. Each step truncates, so a change of unit can alter the stored
 * resolution.
 */
#include "imaging/filters/filter_page_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "imaging/filters/filter_resize.h"

namespace {

using namespace QV;

// A leading blank and one sign are accepted, and reading stops at the first character that is no
// digit. Text without digits at that place gives 0, and values beyond the range of int are held to
// its ends.
TEST(FilterPageValues, LeadingIntegerOfATypedText)
{
    const struct {
        const wchar_t* text;
        int expected;
    } cases[] = {
        {L"80%", 80},        {L"-100%", -100}, {L" 640", 640},  {L"+7", 7},        {L"250", 250},
        {L"", 0},            {L"abc", 0},      {L"%12", 0},     {L"-", 0},         {L"12abc34", 12},
        {L"99999999999", INT_MAX},             {L"-99999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInteger(c.text), c.expected) << "case " << &c - cases;
}

// The remainder takes the sign of the angle, as with the % operator: -450 leaves -90, not 270.
TEST(FilterPageValues, DegreesKeepTheirSignModulo360)
{
    EXPECT_EQ(ReduceDegrees(-450), -90);
    EXPECT_EQ(ReduceDegrees(360), 0);
    EXPECT_EQ(ReduceDegrees(725), 5);
    EXPECT_EQ(ReduceDegrees(33), 33);
}

TEST(FilterPageValues, ResolutionFiguresPerInchAndPerCentimetre)
{
    // 2835 × 100 / 3937 is 72.009, cut to 72. Per centimetre it is 2835 / 100 = 28, and pixels use
    // that figure too.
    EXPECT_EQ(ResolutionFigure(2835, CFilterResize::kInches), 72);
    EXPECT_EQ(ResolutionFigure(2835, CFilterResize::kCentimetres), 28);
    EXPECT_EQ(ResolutionFigure(2835, CFilterResize::kPixels), 28);
    // No resolution yet: the one the filter uses instead, never 0.
    EXPECT_EQ(ResolutionFigure(0, CFilterResize::kInches), 72);
    EXPECT_EQ(ResolutionFigure(-5, CFilterResize::kCentimetres), 28);

    EXPECT_EQ(PelsPerMeterFromFigure(72, CFilterResize::kInches), 2834);  // 72 × 3937 / 100, truncated
    EXPECT_EQ(PelsPerMeterFromFigure(28, CFilterResize::kCentimetres), 2800);
    EXPECT_EQ(PelsPerMeterFromFigure(28, CFilterResize::kPixels), 2800);
    EXPECT_EQ(PelsPerMeterFromFigure(-3, CFilterResize::kInches), 0);
    EXPECT_EQ(PelsPerMeterFromFigure(INT_MAX, CFilterResize::kInches), INT_MAX);
}

TEST(FilterPageValues, UnitChangeFromPixelsReadsTheShownFiguresAsCentimetres)
{
    CFilterResize filter;
    filter.XPelsPerMeter = filter.YPelsPerMeter = 2835;
    // In pixels the figures are per centimetre, so 28 is stored as 2800. Per inch that is 2800 ×
    // 100 / 3937 = 71, not the 72 that 2835 would have given.
    const ResizeFields shown = ConvertResizeUnit(filter, CFilterResize::kInches, ResizeFields{28, 28, 640, 480});
    EXPECT_EQ(shown.x, 71);
    EXPECT_EQ(shown.y, 71);
    EXPECT_EQ(shown.width, 9);   // 640 / 71
    EXPECT_EQ(shown.height, 6);  // 480 / 71
    EXPECT_EQ(filter.Width, 9);
    EXPECT_EQ(filter.Height, 6);
    EXPECT_EQ(filter.XPelsPerMeter, 2800);
    EXPECT_EQ(filter.Type, CFilterResize::kInches);
}

TEST(FilterPageValues, UnitChangeBackToPixelsMultipliesByTheShownFigure)
{
    CFilterResize filter;
    filter.Type = CFilterResize::kInches;
    const ResizeFields shown = ConvertResizeUnit(filter, CFilterResize::kPixels, ResizeFields{72, 72, 4, 3});
    // 72 per inch is stored as 2834, and 2834 / 100 then shows as 28.
    EXPECT_EQ(filter.XPelsPerMeter, 2834);
    EXPECT_EQ(shown.x, 28);  // per centimetre
    // 4 inches × 72, the figure shown before the change and not the new 28.
    EXPECT_EQ(shown.width, 288);
    EXPECT_EQ(shown.height, 216);
    EXPECT_EQ(filter.Type, CFilterResize::kPixels);
}

TEST(FilterPageValues, UnitChangeNeverDividesByZero)
{
    // Figures typed as 0 give no resolution, which shows as 72 per inch; a
    // tiny one gives a figure of 0, which divides as 1.
    CFilterResize filter;
    ResizeFields shown = ConvertResizeUnit(filter, CFilterResize::kInches, ResizeFields{0, 0, 640, 480});
    EXPECT_EQ(shown.x, 72);
    EXPECT_EQ(shown.width, 8);  // 640 / 72
    // The 72 is only shown and used as a divisor; the stored resolution stays 0.
    EXPECT_EQ(filter.XPelsPerMeter, 0);

    filter = CFilterResize{};
    filter.Type = CFilterResize::kCentimetres;
    shown = ConvertResizeUnit(filter, CFilterResize::kInches, ResizeFields{0, 0, 10, 10});
    EXPECT_EQ(shown.width, 0);  // 10 cm at no pixels per cm

    filter = CFilterResize{};
    filter.Type = CFilterResize::kInches;
    shown = ConvertResizeUnit(filter, CFilterResize::kCentimetres, ResizeFields{1, 1, 50, 40});
    // 1 × 3937 / 100 = 39 per metre, which is 0 whole pixels per centimetre. The 50 inches are 50
    // pixels, and dividing by 1 keeps them 50.
    EXPECT_EQ(filter.XPelsPerMeter, 39);
    EXPECT_EQ(shown.x, 0);
    EXPECT_EQ(shown.width, 50);
}

} // namespace
