/*
 * Checks how menu resources and accelerator entries become what the user sees and what the toolkit
 * accepts. Menu texts get a marked letter and their key names, either over a whole menu tree
 * through UpdateMenuTexts or for one text through FormatMenuText, with a set of letters already
 * taken steering the choice. Key codes are converted in both directions and gathered into a
 * toolkit table, and tool tips are cut out of stored messages. The tests need no window; some use
 * the program's own menu, key table and strings, others small ones built in place.
 */
#include "mainframe/commands/menu_texts.h"

#include <gtest/gtest.h>

#include <cwchar>

#include <wx/defs.h>

#include "ui/virtual_keys.h"

namespace {

using QV::ACCEL;
using QV::FALT;
using QV::FCONTROL;
using QV::FSHIFT;
using QV::FVIRTKEY;
using QV::Platform::MenuResource;
using QV::Platform::MenuResourceItem;

// Searches depth first and skips popups as matches, though it looks inside them. The result points
// into the given tree, so it is valid only as long as the tree is; null means no such item.
const MenuResourceItem* FindItem(const std::vector<MenuResourceItem>& items, unsigned id)
{
    for (const MenuResourceItem& item : items) {
        if (!item.IsPopup() && item.id == id)
            return &item;
        if (const MenuResourceItem* found = FindItem(item.items, id))
            return found;
    }
    return nullptr;
}

TEST(MenuTexts, WithTheDefaultTableSaveGetsItsLetterAndItsKey)
{
    MenuResource menu = QV::Platform::LoadMenuResource(100);
    UpdateMenuTexts(menu, QV::AcceleratorTable::Default().GetEntries());
    ASSERT_NE(FindItem(menu, 40041), nullptr);
    EXPECT_EQ(FindItem(menu, 40041)->text, L"&Save\tS");
    EXPECT_EQ(FindItem(menu, 57601)->text, L"&Open...\tCtrl+O");
    // "O" and "p" are taken by the items above it.
    EXPECT_EQ(FindItem(menu, 40336)->text, L"Op&en containing folder");
    // Two keys reach Copy, in table order.
    EXPECT_EQ(FindItem(menu, 57634)->text.substr(FindItem(menu, 57634)->text.find(L'\t')), L"\tCtrl+C OR Ctrl+Insert");
    EXPECT_EQ(menu.front().text, L"&File");
}

TEST(MenuTexts, FormattingCases)
{
    // The letters in the second column count as already used, and an empty third column means no
    // key name is added.
    const struct {
        const wchar_t* text;
        const wchar_t* taken;
        std::vector<ACCEL> shortcuts;
        const wchar_t* expected;
    } cases[] = {
        // Old mnemonics and key names go; the first free character is marked.
        {L"Sa&ve\tOld+Key", L"", {}, L"&Save"},
        {L"Save", L"S", {}, L"S&ave"},
        // Leading spaces are never marked; comparison is exact (case counts).
        {L"  save", L"S", {}, L"  &save"},
        {L"ab", L"ab", {}, L"ab"},
        {L"Next", L"", {{FVIRTKEY | FALT, QV::VK_RIGHT, 1}, {FVIRTKEY, QV::VK_SPACE, 1}}, L"&Next\tAlt+Right OR Space"},
        {L"Go", L"", {{FVIRTKEY | FSHIFT | FCONTROL | FALT, 'G', 1}}, L"&Go\tAlt+Ctrl+Shift+G"},
        {L"Char", L"", {{FCONTROL, 'q', 1}}, L"&Char\tCtrl+q"},
    };
    for (const auto& c : cases) {
        // Each row gets its own set, built from the characters of the string, so rows cannot take
        // letters from one another.
        MnemonicSet taken(c.taken, c.taken + std::wcslen(c.taken));
        EXPECT_EQ(FormatMenuText(c.text, taken, c.shortcuts), c.expected) << c.text;
    }
    MnemonicSet none;
    // The 400 letters plus the mark exceed the limit, so the text is cut to exactly that length.
    EXPECT_EQ(FormatMenuText(std::wstring(400, L'x'), none, {}).size(), kMaxFormattedMenuText);
}

TEST(MenuTexts, ItemsOfOnePopupWithOneFirstLetterGetDifferentLettersAndTheBarHasASetOfItsOwn)
{
    const auto item = [](const wchar_t* text, unsigned id) { return MenuResourceItem{text, id, false, {}}; };
    const auto popup = [](const wchar_t* text, std::vector<MenuResourceItem> items) {
        return MenuResourceItem{text, 0, false, std::move(items)};
    };
    // In the first popup Save takes S, so Sort falls to o, Sub to u and Sat to a. Show sits in
    // another popup, where S is free again.
    MenuResource menu{
        popup(L"&File", {item(L"Save", 1), item(L"Sort", 2), MenuResourceItem{L"", 0, true, {}},
                         popup(L"Sub", {item(L"Sat", 3)})}),
        popup(L"&Sort", {item(L"Show", 4)}),
    };
    // The entry's last field is the command id, 4, so only Show gets a key name.
    UpdateMenuTexts(menu, std::vector<ACCEL>{{FVIRTKEY, 'S', 4}});
    EXPECT_EQ(menu[0].text, L"&File");
    EXPECT_EQ(menu[1].text, L"&Sort");
    EXPECT_EQ(menu[0].items[0].text, L"&Save");
    EXPECT_EQ(menu[0].items[1].text, L"S&ort");
    EXPECT_TRUE(menu[0].items[2].separator);
    // A submenu shares its popup's set.
    EXPECT_EQ(menu[0].items[3].text, L"S&ub");
    EXPECT_EQ(menu[0].items[3].items[0].text, L"S&at");
    EXPECT_EQ(menu[1].items[0].text, L"&Show\tS");
}

TEST(MenuTexts, StoredKeyCodesRoundTripThroughTheToolkitsCodes)
{
    std::vector<WORD> keys{QV::VK_BACK, QV::VK_TAB, QV::VK_RETURN, QV::VK_ESCAPE, QV::VK_SPACE, QV::VK_PRIOR,
                           QV::VK_NEXT, QV::VK_END, QV::VK_HOME, QV::VK_LEFT, QV::VK_UP, QV::VK_RIGHT,
                           QV::VK_DOWN, QV::VK_INSERT, QV::VK_DELETE, QV::VK_ADD, QV::VK_DIVIDE, QV::VK_OEM_2,
                           QV::VK_OEM_PLUS, QV::VK_F1, QV::VK_F24, QV::VK_NUMPAD0, QV::VK_NUMPAD9, '0', '9', 'A', 'Z'};
    for (WORD key : keys) {
        const int wxKey = ToWxKeyCode(FVIRTKEY, key);
        EXPECT_NE(wxKey, 0) << key;
        // The way back must give the same key, which fails if two of these keys share one toolkit
        // code.
        EXPECT_EQ(FromWxKeyCode(wxKey), key) << key;
    }
    EXPECT_EQ(ToWxKeyCode(FVIRTKEY, QV::VK_F1 + 4), WXK_F5);
    EXPECT_EQ(ToWxKeyCode(FVIRTKEY, QV::VK_DELETE), WXK_DELETE);
    EXPECT_EQ(ToWxKeyCode(0, 'q'), 'q');
    // Zero stands for a key without a toolkit code.
    EXPECT_EQ(ToWxKeyCode(FVIRTKEY, 0xFF), 0);
    // Virtual key codes of letters are the capitals, so a small letter comes back as one.
    EXPECT_EQ(FromWxKeyCode('s'), 'S');
}

TEST(MenuTexts, TheDefaultTableBecomesAToolkitTable)
{
    EXPECT_TRUE(MakeWxAcceleratorTable(QV::AcceleratorTable::Default().GetEntries()).IsOk());
    // Every default key has a toolkit code.
    const QV::AcceleratorTable table = QV::AcceleratorTable::Default();
    // IsOk speaks for the table as a whole; the loop names the command whose key has no code.
    for (const ACCEL& accel : table.GetEntries())
        EXPECT_NE(ToWxKeyCode(accel.fVirt, accel.key), 0) << accel.cmd;
}

TEST(MenuTexts, ATipIsTheStringAfterItsFirstLineBreak)
{
    // 149 is a message without a line break: no tip.
    EXPECT_EQ(GetToolTipText(149), L"");
    EXPECT_EQ(GetToolTipText(0), L"");
    EXPECT_EQ(GetToolTipText(65000), L"");
    // 496 has several line breaks: the tip runs from the first to the end.
    const std::wstring tip = GetToolTipText(496);
    // The later line breaks stay in the tip: these 29 characters include two of them.
    EXPECT_EQ(tip.substr(0, 29), L"The error was caused by: \n\n%s");
    EXPECT_EQ(tip.back(), L'.');
}

} // namespace
