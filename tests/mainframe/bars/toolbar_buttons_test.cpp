/*
 * Checks how a toolbar's buttons are read from the settings, customised and stored again.
 * LoadToolbarButtons gives command ids, from the stored section or from the defaults, and
 * MakeToolbarButtons turns them into buttons. A ToolbarCustomization runs from Begin to End, which
 * writes the new arrangement. The fixture points the configuration directory at a temporary
 * folder, so each test starts without stored sections.
 */
#include "mainframe/bars/toolbar_buttons.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"

namespace {

class ToolbarButtonsTest : public ::testing::Test {
protected:
    // What the main window makes the toolbar with.
    std::vector<WORD> Read(UINT toolbarId)
    {
        CPropertyArchiveRegistry settings(kSettingsKey, false);
        return LoadToolbarButtons(settings, toolbarId);
    }

    // Writes a section by hand, with the count given apart from the values so that the two can
    // disagree. A failed ASSERT here leaves only this helper, not the test that called it.
    void WriteRaw(UINT toolbarId, DWORD count, std::vector<DWORD> values)
    {
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        ASSERT_TRUE(archive.StartWriteSection(ToolbarSectionName(toolbarId)));
        ASSERT_TRUE(archive.WriteDword(L"Count", count));
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_TRUE(archive.WriteDword(L"Button " + std::to_wstring(i), values[i]));
    }

    const std::wstring kSettingsKey = L"Software\\Quorvandale\\Quorvandale231";
    QV::Test::TempFolder folder;
    // Declared after folder because it takes that folder's path.
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
};

TEST_F(ToolbarButtonsTest, WithoutAStoredSectionTheDefaultsStandWithSeparatorsForZero)
{
    const std::vector<WORD> ids = Read(kMainToolbarId);
    // Stops here on a wrong size, since positions up to 27 are read below.
    ASSERT_EQ(ids.size(), 29u);
    const std::vector<ToolbarButton> buttons = MakeToolbarButtons(ids);
    EXPECT_EQ(buttons[0], (ToolbarButton{40185, 21, CommandTableRow::DropDown::None, 490}));
    EXPECT_EQ(buttons[4], (ToolbarButton{40006, 6, CommandTableRow::DropDown::Arrow, 0}));
    EXPECT_EQ(buttons[24], (ToolbarButton{40054, 23, CommandTableRow::DropDown::Whole, 0}));
    for (std::size_t i : {3u, 7u, 10u, 13u, 17u, 23u, 27u})
        EXPECT_TRUE(buttons[i].IsSeparator()) << i;
    // Seven positions were checked above and there are seven separators in all, so no other button
    // is one.
    EXPECT_EQ(std::count_if(buttons.begin(), buttons.end(), [](const ToolbarButton& b) { return b.IsSeparator(); }), 7);
    EXPECT_EQ(Read(kPrintToolbarId).size(), 14u);
    EXPECT_EQ(Read(kWebToolbarId).back(), 57667);
}

TEST_F(ToolbarButtonsTest, AStoredIdWithoutARowBecomesASeparator)
{
    WriteRaw(kMainToolbarId, 3, {40041, 12345, 57667});
    // The unknown 12345 keeps its place as a separator, so the buttons on both sides of it stay
    // apart and the size stays 3.
    const std::vector<ToolbarButton> buttons = MakeToolbarButtons(Read(kMainToolbarId));
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0].id, 40041);
    EXPECT_TRUE(buttons[1].IsSeparator());
    EXPECT_EQ(buttons[2].id, 57667);
}

TEST_F(ToolbarButtonsTest, StoredCountsThatMustNotStand)
{
    // "Count" 0 leaves the defaults; a damaged huge "Count" reads the values
    // that are there and stops; a missing value is skipped.
    WriteRaw(kPrintToolbarId, 0, {40041});
    // A value is stored, yet the count of 0 decides and the defaults are used.
    EXPECT_EQ(Read(kPrintToolbarId).size(), GetDefaultToolbarButtons(kPrintToolbarId).size());
    WriteRaw(kWebToolbarId, 0xFFFFFFFF, {40041, 0, 57667});
    EXPECT_EQ(Read(kWebToolbarId), (std::vector<WORD>{40041, 0, 57667}));
    WriteRaw(kMainToolbarId, 4, {40041, 57667});
    EXPECT_EQ(Read(kMainToolbarId), (std::vector<WORD>{40041, 57667}));
}

TEST_F(ToolbarButtonsTest, ACustomisationRoundTripsResetsAndAnEmptiedToolbarKeepsTheOldArrangement)
{
    ToolbarCustomization customization;
    std::vector<ToolbarButton> buttons = MakeToolbarButtons(Read(kMainToolbarId));
    customization.Begin(kMainToolbarId, buttons);
    // The user deletes the first button and the separator after the third.
    buttons.erase(buttons.begin() + 3);
    // Erased second on purpose: with the first button gone earlier, the separator would have moved
    // from position 3 to 2 and the other call would have hit its neighbour.
    buttons.erase(buttons.begin());
    // Reset hands back the default list and leaves the caller's buttons alone, so the shortened
    // list is still what End stores.
    EXPECT_EQ(customization.Reset(), MakeToolbarButtons(GetDefaultToolbarButtons(kMainToolbarId)));
    {
        // The block closes this archive before Read opens the same key again.
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        EXPECT_TRUE(customization.End(archive, buttons));
    }
    EXPECT_FALSE(customization.IsActive());
    EXPECT_EQ(Read(kMainToolbarId), GetButtonIds(buttons));
    // The 29 defaults less the two that were erased.
    EXPECT_EQ(Read(kMainToolbarId).size(), 27u);

    customization.Begin(kMainToolbarId, buttons);
    {
        CPropertyArchiveRegistry archive(kSettingsKey, true);
        // An empty list is accepted with true but not written, so the arrangement stored before is
        // read again below.
        EXPECT_TRUE(customization.End(archive, {}));
    }
    EXPECT_EQ(Read(kMainToolbarId), GetButtonIds(buttons));
    // End has finished the customisation, and Reset without an active one throws.
    EXPECT_THROW(customization.Reset(), std::logic_error);
}

TEST(ToolbarButtons, OnlyTheMainToolbarsTakeInsertionsAndDeletions)
{
    for (UINT id : {kMainToolbarId, kPrintToolbarId, kWebToolbarId})
        EXPECT_TRUE(IsArrangeableToolbar(id)) << id;
    for (UINT id : {kSearchToolbarId, kTagToolbarId, kDateToolbarId, kStatusToolbarId, 0u})
        EXPECT_FALSE(IsArrangeableToolbar(id)) << id;
}

TEST(ToolbarButtons, TheCustomisableButtonsHavePicturesAndAreOrderedByTextTheLastOfEqualTextsStaying)
{
    // Texts of the caller's: two commands share one text.
    const auto textOf = [](UINT id) {
        // Gives 40303 and 40378 the same text, so only one of them can stay in the list. All other
        // ids get distinct texts.
        if (id == 40303 || id == 40378)
            return std::wstring(L"Same");
        return std::to_wstring(id);
    };
    const std::vector<ToolbarButton> buttons = GetCustomizableButtons(textOf);
    ASSERT_FALSE(buttons.empty());
    std::vector<std::wstring> texts;
    for (const ToolbarButton& button : buttons) {
        const CommandTableRow* row = FindCommandRow(button.id);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->customizable && row->image >= 0) << button.id;
        texts.push_back(textOf(button.id));
    }
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
    // One of the two equal texts is left, and the search for 40378 below shows that it is the
    // later command that stays.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), L"Same"), 1);
    const std::vector<WORD> ids = GetButtonIds(buttons);
    EXPECT_NE(std::find(ids.begin(), ids.end(), 40378), ids.end());
    // Customisable rows without a picture (40247) are not offered.
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 40247), ids.end());
}

} // namespace
