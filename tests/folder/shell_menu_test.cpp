/*
 * Checks the entries that CShellMenu collects before a menu is shown, and the size it gives a
 * drawn entry. Locations and commands are added one after another and read back through GetEntries
 * in the order they were added. An entry whose text cannot be found in the string table is refused
 * and leaves the list as it was.
 */
#include "folder/shell_menu.h"

#include <gtest/gtest.h>

#include "folder/location_menus_fixture.h"
#include "platform/content_type.h"

namespace {

using namespace QV;

TEST(CShellMenuTest, LocationTextIsThePrefixThenThePathOrTheDisplayName)
{
    QV::Test::LocationFolders folders;
    CShellMenu menu;
    // The first number picks the prefix from the string table, with -1 for none; the second is the
    // command id.
    ASSERT_TRUE(menu.AddItem(551, 5200, folders.Item("pictures")));
    ASSERT_TRUE(menu.AddItem(-1, 5001, folders.Item("pictures")));
    ASSERT_TRUE(menu.AddItem(603, 5400, CShellDesktopItem()));
    // A location that names nothing is still added, with the prefix alone.
    ASSERT_TRUE(menu.AddItem(552, 5300, CShellItem()));
    const auto& entries = menu.GetEntries();
    // ASSERT, because the lines below index the entries.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text, L"Copy to " + folders.Path("pictures"));
    EXPECT_EQ(entries[1].text, folders.Path("pictures"));
    EXPECT_EQ(entries[2].text, L"Go to Places");
    EXPECT_EQ(entries[3].text, L"Move to ");
    const int folderIcon = Platform::SystemIconIndexOf("inode/directory");
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.kind, CShellMenu::Kind::Location);
        ASSERT_NE(entry.item, nullptr);
        EXPECT_EQ(entry.item->tag, 0x1919u);
        EXPECT_EQ(entry.item->flags, 0u);
        EXPECT_EQ(entry.item->label, entry.text);
        EXPECT_EQ(entry.item->icon, folderIcon) << entry.id;
    }
    // 99999 names no string, so the call fails even though the location itself is good.
    EXPECT_FALSE(menu.AddItem(99999, 5201, CShellDesktopItem()));
    EXPECT_EQ(menu.GetEntries().size(), 4u);
}

TEST(CShellMenuTest, CommandsTakeTheirTextFromTheStringTable)
{
    CShellMenu menu;
    EXPECT_TRUE(menu.AddCommand(605, 40019));
    menu.AddSeparator();
    EXPECT_FALSE(menu.AddCommand(99999, 40105));
    ASSERT_EQ(menu.GetEntries().size(), 2u);
    EXPECT_EQ(menu.GetEntries()[0].text, L"New Location");
    EXPECT_EQ(menu.GetEntries()[0].id, 40019u);
    EXPECT_EQ(menu.GetEntries()[1].kind, CShellMenu::Kind::Separator);
}

TEST(CShellMenuTest, MeasureItemAddsTwentyToTheWidthAndKeepsTwentyFourPixelsHigh)
{
    struct Case {
        SIZE text;
        SIZE expected;
    };
    // The height is the larger of 24 and the text's own: 13 becomes 24, while 31 stays 31.
    const Case cases[] = {
        {{100, 13}, {120, 24}},
        {{0, 0}, {20, 24}},
        {{50, 24}, {70, 24}},
        {{50, 31}, {70, 31}},
    };
    for (const Case& c : cases) {
        const SIZE size = CShellMenu::MeasureItem(c.text);
        EXPECT_EQ(size.cx, c.expected.cx) << c.text.cx << "x" << c.text.cy;
        EXPECT_EQ(size.cy, c.expected.cy) << c.text.cx << "x" << c.text.cy;
    }
}

} // namespace
