/*
 * Checks how flat table rows become a menu tree, which tables are refused, and that the program's
 * own menus are consistent. The first two tests build from small tables written here; the last
 * loads the real menus and walks their trees, so it can fail after a change to the menu data
 * alone.
 */
#include "platform/menu_resource.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <stdexcept>

namespace {

using namespace QV::Platform;

TEST(MenuResource, RowsBecomeATreeOfPopupsSeparatorsAndCommands)
{
    // The columns are menu, depth, command and text. A row followed by a deeper one becomes a
    // popup, a null text makes a separator, and the row of menu 6 must not part "&File" from its
    // children.
    const MenuTableRow rows[] = {
        {5, 0, 0, L"&File"},
        {6, 0, 99, L"another menu"},
        {5, 1, 1, L"&Open"},
        {5, 1, 0, nullptr},
        {5, 1, 0, L"Sub"},
        {5, 2, 2, L"Deep"},
        {5, 1, 3, L"After"},
        {5, 0, 4, L"Top"},
    };
    const MenuResource menu = MakeMenuResource(rows, std::size(rows), 5);
    ASSERT_EQ(menu.size(), 2u);
    ASSERT_TRUE(menu[0].IsPopup());
    EXPECT_EQ(menu[0].text, L"&File");
    ASSERT_EQ(menu[0].items.size(), 4u);
    EXPECT_EQ(menu[0].items[0].id, 1u);
    EXPECT_TRUE(menu[0].items[1].separator);
    ASSERT_EQ(menu[0].items[2].items.size(), 1u);
    EXPECT_EQ(menu[0].items[2].items[0].text, L"Deep");
    EXPECT_EQ(menu[0].items[3].id, 3u);
    EXPECT_FALSE(menu[1].IsPopup());
    EXPECT_EQ(menu[1].id, 4u);
}

TEST(MenuResource, AMissingMenuOrASkippedLevelIsRefused)
{
    // Depth goes from 0 straight to 2, which leaves the second row without a parent. Menu 6 has no
    // rows here.
    const MenuTableRow skipped[] = {{5, 0, 0, L"File"}, {5, 2, 1, L"Too deep"}};
    EXPECT_THROW(MakeMenuResource(skipped, std::size(skipped), 5), std::runtime_error);
    EXPECT_THROW(MakeMenuResource(skipped, std::size(skipped), 6), std::runtime_error);
    EXPECT_THROW(LoadMenuResource(1), std::runtime_error);
}

// Each command item of the program's menus stands once in its menu, so that
// texts and states are found without doubt.
TEST(MenuResource, TheProgramsMenusHoldEachCommandOnce)
{
    for (unsigned id : {100u, 312u, 564u, 106u, 179u, 108u}) {
        SCOPED_TRACE(id);
        // Made anew for each menu: a command may stand in several menus, but not twice in one.
        std::set<unsigned> seen;
        // A stack of items still to visit, in place of recursion. The pointers stay valid because
        // `menu` is not changed during the walk.
        std::vector<const MenuResourceItem*> pending;
        const MenuResource menu = LoadMenuResource(id);
        for (const MenuResourceItem& item : menu)
            pending.push_back(&item);
        while (!pending.empty()) {
            const MenuResourceItem* item = pending.back();
            pending.pop_back();
            for (const MenuResourceItem& child : item->items)
                pending.push_back(&child);
            if (!item->separator && !item->IsPopup()) {
                EXPECT_NE(item->id, 0u) << testing::PrintToString(item->text);
                EXPECT_TRUE(seen.insert(item->id).second) << item->id;
            }
        }
    }
}

} // namespace
