/*
 * Checks two helpers of the view options dialog without opening it: the one that merges typed
 * thumbnail sides with the stored size, and the option table that ties a text to a boolean setting
 * through a member pointer.
 */
#include "ui/dialogs/view_options_settings.h"

#include <gtest/gtest.h>

#include <set>

#include "base/application.h"
#include "base/process_globals.h"

namespace {

using namespace QV;

TEST(TypedThumbnailSize, ASideThatIsNoSizeKeepsItsStoredValue)
{
    // The stored size is 100 x 100 in each case. For {-5, 90} the width falls back to 100 while
    // the height becomes 90, so changed is true.
    const struct {
        int width, height;
        LONG cx, cy;
        bool changed;
    } cases[] = {
        {100, 100, 100, 100, false}, {128, 100, 128, 100, true}, {0, 100, 100, 100, false},
        {0, 0, 100, 100, false},     {-5, 90, 100, 90, true},    {100, 0, 100, 100, false},
    };
    for (const auto& c : cases) {
        const ThumbnailSize size = TypedThumbnailSize(100, 100, c.width, c.height);
        EXPECT_EQ(size.cx, c.cx) << c.width << " x " << c.height;
        EXPECT_EQ(size.cy, c.cy) << c.width << " x " << c.height;
        EXPECT_EQ(size.changed, c.changed) << c.width << " x " << c.height;
    }
}

TEST(BehaviourOption, SixteenRowsEachWithItsOwnTextAndSetting)
{
    std::set<UINT> texts;
    ApplicationSettings probe;
    for (const BehaviourOption& option : kBehaviourOptions) {
        texts.insert(option.textId);
        EXPECT_NE(std::wstring(g_Application.GetString(option.textId)), L"");
        // Each row flips a setting no other row touches.
        ApplicationSettings flipped = probe;
        flipped.*option.setting = !(probe.*option.setting);
        for (const BehaviourOption& other : kBehaviourOptions)
            if (&other != &option) {
                EXPECT_EQ(flipped.*other.setting, probe.*other.setting) << option.textId;
            }
    }
    // With sixteen rows, a text id used twice would leave 15 here.
    EXPECT_EQ(texts.size(), 16u);
}

} // namespace
