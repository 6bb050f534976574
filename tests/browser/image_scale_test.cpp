/*
 * Checks how ImageScale turns a mode and a percent into a zoom factor and a size, and how it is
 * read from text and written back. Factors are fixed-point numbers in which 65536 stands for 100
 * %. The tests are tables of plain values and need no window or image; Parse changes the object in
 * place and returns whether mode or percent changed.
 */
#include "browser/image_scale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ImageScaleTest, FactorsAndSizesOfEveryRule)
{
    struct Case {
        const char* name;
        ImageScale scale;
        SIZE image;
        SIZE area;
        SIZE fill;
        int factor;
        SIZE size;
    };
    const SIZE square{1000, 1000};
    // Fitting takes the smaller ratio of the two sides: 4000 x 3000 in 1000 x 1000 gives 1/4, or
    // 16384. Up and Down fit only when that enlarges or shrinks the image, and otherwise use the
    // percent. For width 1001 the factor 65470.53 is rounded to 65471, and the height 499.5 to
    // 500.
    const Case cases[] = {
        {"large, fit", {ImageScale::Fit, 100}, {4000, 3000}, square, square, 16384, {1000, 750}},
        {"large, down", {ImageScale::Down, 100}, {4000, 3000}, square, square, 16384, {1000, 750}},
        {"large, up keeps the percent", {ImageScale::Up, 100}, {4000, 3000}, square, square, 65536, {4000, 3000}},
        {"small, fit", {ImageScale::Fit, 100}, {200, 100}, square, square, 327680, {1000, 500}},
        {"small, up", {ImageScale::Up, 100}, {200, 100}, square, square, 327680, {1000, 500}},
        {"small, down keeps the percent", {ImageScale::Down, 50}, {200, 100}, square, square, 32768, {100, 50}},
        {"as wide as the area, up", {ImageScale::Up, 100}, {1000, 500}, square, square, 65536, {1000, 500}},
        {"as wide as the area, down", {ImageScale::Down, 100}, {1000, 500}, square, square, 65536, {1000, 500}},
        {"wider than the area, down fits", {ImageScale::Down, 100}, {1001, 500}, square, square, 65471, {1000, 500}},
        {"fill uses the fill size", {ImageScale::Fill, 100}, {400, 400}, square, {200, 100}, 16384, {100, 100}},
        {"percent", {ImageScale::Percent, 75}, {400, 200}, square, square, 49152, {300, 150}},
        {"unknown mode is the percent", {9, 200}, {400, 200}, square, square, 131072, {800, 400}},
        {"no width: -1, sizes at least 1", {ImageScale::Fit, 100}, {0, 300}, square, square, -1, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two functions take their SIZE arguments in different orders, and a swap would still
        // compile.
        EXPECT_EQ(ImageScale::GetFitFactor(c.area, c.scale, c.image, c.fill), c.factor);
        const SIZE size = ImageScale::GetScaledSize(c.image, c.scale, c.fill, c.area);
        EXPECT_EQ(size.cx, c.size.cx);
        EXPECT_EQ(size.cy, c.size.cy);
    }
}

TEST(ImageScaleTest, ParseSetsModeAndPercentFromText)
{
    struct Case {
        const wchar_t* text;
        ImageScale before;
        ImageScale after;
        bool changed;
    };
    // Fit and Fill keep the old percent, while Up and Down reset it to 100. A ratio is rounded, so
    // 2:3 gives 67, and a zero divisor counts as 1, so 3:0 gives 300. Numbers are held between 1
    // and 1000, and text without a number ends at 1.
    const Case cases[] = {
        {L"FIT", {ImageScale::Percent, 75}, {ImageScale::Fit, 75}, true},
        {L"fill", {ImageScale::Percent, 75}, {ImageScale::Fill, 75}, true},
        {L"Fill to fit", {ImageScale::Fit, 75}, {ImageScale::Fill, 75}, true},
        {L"uP", {ImageScale::Percent, 75}, {ImageScale::Up, 100}, true},
        {L"DOWN", {ImageScale::Percent, 75}, {ImageScale::Down, 100}, true},
        {L"1:2", {}, {ImageScale::Percent, 50}, true},
        {L"3:0", {}, {ImageScale::Percent, 300}, true},
        {L"2:3", {}, {ImageScale::Percent, 67}, true},
        {L"5000", {}, {ImageScale::Percent, 1000}, true},
        {L"0", {}, {ImageScale::Percent, 1}, true},
        {L"zoom", {}, {ImageScale::Percent, 1}, true},
        {L"-20%", {}, {ImageScale::Percent, 1}, true},
        {L" 250%", {}, {ImageScale::Percent, 250}, true},
        {L"99999999999999999999", {}, {ImageScale::Percent, 1000}, true},
        {L"100%", {}, {}, false},
        {L"Fit", {ImageScale::Fit, 100}, {ImageScale::Fit, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        ImageScale scale = c.before;
        EXPECT_EQ(scale.Parse(c.text), c.changed);
        EXPECT_EQ(scale.GetMode(), c.after.GetMode());
        EXPECT_EQ(scale.GetPercent(), c.after.GetPercent());
    }
}

TEST(ImageScaleTest, ToStringGivesTheTextThatParseReadsBack)
{
    // Up and Down need 100 here: parsing their names sets the percent to 100, so any other value
    // would be reported as a change.
    const ImageScale scales[] = {{ImageScale::Fit, 30},  {ImageScale::Fill, 30}, {ImageScale::Up, 100},
                                 {ImageScale::Down, 100}, {ImageScale::Percent, 75}};
    const wchar_t* texts[] = {L"Fit", L"Fill", L"Up", L"Down", L"75%"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scales[i].ToString(), texts[i]);
        ImageScale parsed = scales[i];
        EXPECT_FALSE(parsed.Parse(scales[i].ToString())) << "its own text changes nothing";
        // Only the mode is compared, because the texts of Fit and Fill carry no percent.
        ImageScale fresh(ImageScale::Percent, 30);
        fresh.Parse(scales[i].ToString());
        EXPECT_EQ(fresh.GetMode(), scales[i].GetMode());
    }
}

} // namespace
