/*
 * Checks how commands get their names from menu resources: a menu text is reduced to a plain name,
 * a menu tree fills a table from name to command id, and a command's text is looked up in the menu
 * bar, then in the toolbar texts, and is its number when neither has it. Most cases read the
 * program's own menus 100 and 312; the one on repeated texts builds a menu from rows.
 */
#include "mainframe/commands/command_name_table.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using QV::Platform::LoadMenuResource;
using QV::Platform::MakeMenuResource;
using QV::Platform::MenuTableRow;

TEST(CommandNameTable, CleanMenuTextDropsMnemonicsAndKeyNames)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* cleaned;
    };
    // Each ampersand is dropped, a doubled one too, so "Save && Close" keeps two spaces in a row.
    // The text ends at the first tab, whatever follows.
    const Case cases[] = {
        {L"E&xit", L"Exit"},
        {L"&Open...\tCtrl+O", L"Open..."},
        {L"Save && Close", L"Save  Close"},
        {L"\tF1", L""},
        {L"Copy To\tF8\tmore", L"Copy To"},
        {L"Plain", L"Plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(CleanMenuText(c.text), c.cleaned);
    }
    // A menu item reads at most 260 characters.
    EXPECT_EQ(CleanMenuText(std::wstring(300, L'x')).size(), kMaxMenuTextLength);
}

TEST(CommandNameTable, TheProgramsMenusNameTheirCommands)
{
    CommandNameTable table;
    table.BuildNameTable(LoadMenuResource(100));
    table.BuildNameTable(LoadMenuResource(312));
    EXPECT_EQ(table.Find(L"Search Current Folder"), 40340u);
    EXPECT_EQ(table.Find(L"Exit"), 57665u);
    EXPECT_EQ(table.Find(L"Open..."), 57601u);
    // Popups of the menu bar are entered; the toolbar texts add the two
    // drop-down buttons that the menu bar shows as popups.
    EXPECT_EQ(table.Find(L"Matrix"), 40300u);
    EXPECT_EQ(table.Find(L"Thumbnails"), 40302u);
    EXPECT_EQ(table.Find(L"Arrange Icons"), 40164u);
    EXPECT_FALSE(table.Find(L"File").has_value());
    EXPECT_FALSE(table.Find(L"E&xit").has_value());
}

TEST(CommandNameTable, ARepeatedTextNamesTheItemMetLast)
{
    // The second value is the depth. The ids 10, 20 and 30 all clean to "Copy", and the walk meets
    // 30 last, after leaving the nested popup.
    const MenuTableRow rows[] = {
        {7, 0, 0, L"&Edit"},
        {7, 1, 10, L"&Copy\tCtrl+C"},
        {7, 1, 0, nullptr},
        {7, 1, 0, L"More"},
        {7, 2, 20, L"Copy"},
        {7, 0, 30, L"C&opy"},
    };
    CommandNameTable table;
    table.BuildNameTable(MakeMenuResource(rows, std::size(rows), 7));
    EXPECT_EQ(table.Find(L"Copy"), 30u);
    // Neither the popups "Edit" and "More" nor the row without a text adds a name.
    EXPECT_EQ(table.GetNames().size(), 1u);
}

TEST(CommandNameTable, CommandTextFromTheMenuBarThenTheToolbarTextsThenTheNumber)
{
    const auto menuBar = LoadMenuResource(100);
    const auto toolbarTexts = LoadMenuResource(312);
    EXPECT_EQ(GetCommandText(menuBar, toolbarTexts, 57601), L"Open...");
    EXPECT_EQ(GetCommandText(menuBar, toolbarTexts, 40302), L"Thumbnails");
    EXPECT_EQ(GetCommandText(menuBar, toolbarTexts, 2004), L"2004");
    // The menu bar has no text for 40302, so "Thumbnails" above came from the toolbar texts.
    EXPECT_FALSE(FindMenuText(menuBar, 40302).has_value());
}

} // namespace
