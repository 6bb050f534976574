/*
 * Writes filters to the settings store and reads them back, to show which values survive and how.
 * RoundTrip writes a filter into the section named by its key, closes that archive, and lets a new
 * filter read the same section. The fixture points the configuration folder at a temporary one, so
 * a test starts without stored settings and leaves the user's own alone. The last test stores a
 * single value by hand to see what happens to members the section lacks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "imaging/filters/filters.h"
#include "tests/base/file_fixtures.h"
#include "tests/imaging/heap_balance.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

class FilterSettingsTest : public fx::HeapBalanced {
protected:
    // Writes the filter into its section of the settings key and reads the
    // section back into a new descriptor.
    template <typename Filter>
    Filter RoundTrip(const Filter& written)
    {
        {
            // The inner block destroys the writing archive before the reading one is opened, so
            // the values read back come from the store.
            CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // can't be used in a function that returns a Filter.
            EXPECT_TRUE(archive.StartWriteSection(written.GetKey()));
            written.Write(archive);
            archive.EndWriteSection();
        }
        // A new filter starts with its defaults, so a member that was not stored shows up as a
        // default. The values written should therefore differ from the defaults.
        Filter read;
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        EXPECT_TRUE(archive.StartReadSection(written.GetKey()));
        read.Read(archive);
        return read;
    }

    // Must be declared before configHome, whose initialiser uses it. Members are destroyed in
    // reverse order, so the folder also outlives the variable that points to it.
    fx::TempFolder folder;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
};

TEST_F(FilterSettingsTest, ColorAdjustKeepsEightPercentagesAsTyped)
{
    CFilterColorAdjust written;
    written.Contrast = 250;  // beyond the sliders: kept
    written.Brightness = -100;
    written.Red = 1;
    written.Green = -2;
    written.Blue = 3;
    written.Hue = -4;
    written.Saturation = 5;
    // The lowest int checks that sign and full width survive being stored.
    written.Lightness = INT_MIN;
    const CFilterColorAdjust read = RoundTrip(written);
    EXPECT_EQ((std::vector<int>{read.Contrast, read.Brightness, read.Red, read.Green, read.Blue, read.Hue,
                                read.Saturation, read.Lightness}),
              (std::vector<int>{250, -100, 1, -2, 3, -4, 5, INT_MIN}));
}

TEST_F(FilterSettingsTest, CropAndRotateKeepTheirChoices)
{
    CFilterCrop crop;
    crop.LossLess = false;
    EXPECT_FALSE(RoundTrip(crop).LossLess);

    CFilterRotate rotate;
    // Two choices at once: the flags are stored one by one, not reduced to the one that would take
    // effect.
    rotate.MirrorLR = rotate.Rotate180 = true;
    rotate.RotateX = rotate.LossLess = false;
    rotate.Degrees = -90;
    const CFilterRotate read = RoundTrip(rotate);
    EXPECT_EQ((std::vector<bool>{read.MirrorLR, read.MirrorTB, read.Rotate90, read.Rotate180, read.Rotate270,
                                 read.RotateX, read.LossLess}),
              (std::vector<bool>{true, false, false, true, false, false, false}));
    EXPECT_EQ(read.Degrees, -90);
}

TEST_F(FilterSettingsTest, ResizeKeepsItsSizeUnitsResolutionAndMethod)
{
    CFilterResize written;
    written.Width = 4;
    written.Height = 3;
    written.KeepAspect = false;
    written.ScaleDown = true;
    written.Filter = 14;
    written.Type = CFilterResize::kInches;
    written.XPelsPerMeter = 11811;
    written.YPelsPerMeter = 2835;
    const CFilterResize read = RoundTrip(written);
    // The flags become 0 or 1 in the list, and kInches appears as 1.
    EXPECT_EQ((std::vector<int>{read.Width, read.Height, read.KeepAspect, read.ScaleDown, read.Filter, read.Type,
                                read.XPelsPerMeter, read.YPelsPerMeter}),
              (std::vector<int>{4, 3, false, true, 14, 1, 11811, 2835}));
}

TEST_F(FilterSettingsTest, AStoredMethodOutsideTheListIsBroughtToItsEnd)
{
    // 99 comes back as 16 and -3 as 0, while 16, the last valid method, is left as it is.
    for (const auto& [stored, read] : {std::pair{99, 16}, std::pair{-3, 0}, std::pair{16, 16}}) {
        CFilterResize written;
        written.Filter = stored;
        EXPECT_EQ(RoundTrip(written).Filter, read) << stored;
    }
}

TEST_F(FilterSettingsTest, ValuesTheSectionLacksKeepTheirMembers)
{
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(L"Rotate"));
        // The only value in the section; the flags of the filter are left out on purpose.
        archive.WriteInt(L"Degrees", 12);
    }
    CFilterRotate filter;
    // Set before reading and not a default, so a Read that reset missing values to their defaults
    // would be noticed.
    filter.Rotate90 = true;
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    ASSERT_TRUE(archive.StartReadSection(L"Rotate"));
    filter.Read(archive);
    EXPECT_EQ(filter.Degrees, 12);
    EXPECT_TRUE(filter.Rotate90);
    // RotateX and LossLess keep the true they had in a new filter.
    EXPECT_TRUE(filter.RotateX);
    EXPECT_TRUE(filter.LossLess);
}

} // namespace
