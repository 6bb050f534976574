/*
 * Writes print options to a settings store in a temporary folder and reads them back, comparing
 * whole option objects and, for some values, the stored form itself. Each helper opens its own
 * archive, enters the section, transfers the options and leaves the section again, so nothing but
 * the store links a write to a later read.
 */
#include "tools/print_options.h"

#include <gtest/gtest.h>

#include <array>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"

namespace {

namespace fx = QV::Test;

// The options section of a settings store in a temporary folder.
class CPrintOptionsTest : public ::testing::Test {
protected:
    void Write(const CPrintOptions& options)
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(CPrintOptions::kSection));
        WriteOptions(options, archive);
        archive.EndWriteSection();
    }
    // Values found in the store are read over a default-constructed object.
    CPrintOptions Read()
    {
        CPrintOptions options;
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        // The print view enters the section as a writer, so that it is made on the first start.
        EXPECT_TRUE(archive.StartWriteSection(CPrintOptions::kSection));
        ReadOptions(archive, options);
        archive.EndWriteSection();
        return options;
    }

    // Must be declared before configHome, which takes its path while the members are initialised.
    fx::TempFolder folder;
    fx::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
};

TEST_F(CPrintOptionsTest, FirstStartKeepsTheDefaultsButEmptiesTheAnnotations)
{
    const CPrintOptions defaults;
    EXPECT_EQ(defaults.Header, L"Images");
    EXPECT_EQ(defaults.Annotations, (QV::CArrayDWORD{11, 1, 18}));
    // Everything but the annotations must equal the defaults: the reading empties that list when
    // nothing is stored.
    CPrintOptions expected = defaults;
    expected.Annotations = {};
    EXPECT_EQ(Read(), expected) << "no annotation lines until the user chooses some";
}

TEST_F(CPrintOptionsTest, EveryStoredOptionReadsBack)
{
    // Read starts from the defaults, so an option lost on the way shows only if its value here
    // differs from its default. Keep to that when adding one.
    CPrintOptions options;
    options.Center = false;
    options.PrintLandscape = true;
    options.PrintOnePerPage = true;
    options.PrintSelected = true;
    options.Shadow = false;
    options.Frame = false;
    options.ShowFooter = false;
    options.ShowHeader = false;
    options.ShowPageNumbers = false;
    options.WordWrap = false;
    options.ColorBackGround = 0x123456;
    options.PrintRotateBest = CPrintOptions::RotateRight;
    options.Annotations = {1, 2, 3};
    options.Footer = L"Fuß — 2026";
    options.Header = L"Proofs";
    // 70000 does not fit in 16 bits, so a margin cut to two bytes would be noticed.
    options.PrintMargin = RECT{250, 500, 1500, 70000};
    options.Columns = 5;
    options.Rows = 20;
    Write(options);
    EXPECT_EQ(Read(), options);

    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    ASSERT_TRUE(archive.StartReadSection(CPrintOptions::kSection));
    std::wstring annotations;
    EXPECT_TRUE(archive.ReadString(L"Annotations", annotations));
    // A dash follows each number, the last one too.
    EXPECT_EQ(annotations, L"1-2-3-");
    // Larger than the 16 bytes expected, so that a longer stored value would show in the size.
    std::array<uint8_t, 20> margin{};
    DWORD size = margin.size();
    ASSERT_TRUE(archive.ReadBinary(L"PrintMargin", margin.data(), size));
    ASSERT_EQ(size, 16u);
    const std::array<uint8_t, 16> expected{0xFA, 0, 0, 0, 0xF4, 1, 0, 0, 0xDC, 5, 0, 0, 0x70, 0x11, 1, 0};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), margin.begin())) << "little-endian left, top, right, bottom";
}

TEST_F(CPrintOptionsTest, AnEmptyListIsStoredAsAnEmptyText)
{
    CPrintOptions options;
    options.Annotations = {};
    Write(options);
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    ASSERT_TRUE(archive.StartReadSection(CPrintOptions::kSection));
    // A text that is never stored, so an empty result shows that the read replaced it.
    std::wstring annotations = L"unread";
    archive.ReadString(L"Annotations", annotations);
    EXPECT_EQ(annotations, L"");
    EXPECT_EQ(Read().Annotations, QV::CArrayDWORD{});
}

} // namespace
