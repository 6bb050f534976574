/*
 * Rebuilds menu captions from a shortcut table and translates key codes between stored virtual
 * keys and wxWidgets. UpdateMenuTexts walks the menu tree and passes captions to FormatMenuText,
 * which marks a mnemonic and appends key names; a set handed along by reference carries the
 * letters already taken from item to item. The two key-code functions read one pair table in
 * opposite directions, and MakeWxAcceleratorTable relies on the first of them.
 */
#include "mainframe/commands/menu_texts.h"

#include <vector>

#include <wx/defs.h>

#include "platform/string_table.h"
#include "ui/virtual_keys.h"
#include "ui/wx/menu_command_id.h"
#include "ui/wx/menu_resource_wx.h"

namespace {

// Recurses with the same set, so items of nested submenus compete for letters with the popup that
// holds them. Letters go out in menu order, a submenu's own caption before its children.
void UpdatePopupTexts(std::vector<QV::Platform::MenuResourceItem>& items, MnemonicSet& mnemonics,
                      const std::vector<QV::ACCEL>& table)
{
    for (QV::Platform::MenuResourceItem& item : items) {
        if (item.separator)
            continue;
        std::vector<QV::ACCEL> shortcuts;
        // A popup opens a menu and sends no command, so its id is not looked up in the table.
        if (!item.IsPopup())
            for (const QV::ACCEL& accel : table)
                if (accel.cmd == item.id)
                    shortcuts.push_back(accel);
        item.text = FormatMenuText(item.text, mnemonics, shortcuts);
        if (item.IsPopup())
            UpdatePopupTexts(item.items, mnemonics, table);
    }
}

// Stored virtual keys and the toolkit's codes for the keys that have no
// character of their own.
struct KeyPair {
    WORD virtualKey;
    int wxKey;
};

// Searched linearly from either side with the first match winning, so a code must stay unique in
// its column. The OEM rows hold the unshifted characters of a US keyboard.
constexpr KeyPair kKeyPairs[] = {
    {QV::VK_BACK, WXK_BACK},
    {QV::VK_TAB, WXK_TAB},
    {QV::VK_CLEAR, WXK_CLEAR},
    {QV::VK_RETURN, WXK_RETURN},
    {QV::VK_PAUSE, WXK_PAUSE},
    {QV::VK_CAPITAL, WXK_CAPITAL},
    {QV::VK_ESCAPE, WXK_ESCAPE},
    {QV::VK_SPACE, WXK_SPACE},
    {QV::VK_PRIOR, WXK_PAGEUP},
    {QV::VK_NEXT, WXK_PAGEDOWN},
    {QV::VK_END, WXK_END},
    {QV::VK_HOME, WXK_HOME},
    {QV::VK_LEFT, WXK_LEFT},
    {QV::VK_UP, WXK_UP},
    {QV::VK_RIGHT, WXK_RIGHT},
    {QV::VK_DOWN, WXK_DOWN},
    {QV::VK_SNAPSHOT, WXK_SNAPSHOT},
    {QV::VK_INSERT, WXK_INSERT},
    {QV::VK_DELETE, WXK_DELETE},
    {QV::VK_APPS, WXK_WINDOWS_MENU},
    {QV::VK_MULTIPLY, WXK_NUMPAD_MULTIPLY},
    {QV::VK_ADD, WXK_NUMPAD_ADD},
    {QV::VK_SEPARATOR, WXK_NUMPAD_SEPARATOR},
    {QV::VK_SUBTRACT, WXK_NUMPAD_SUBTRACT},
    {QV::VK_DECIMAL, WXK_NUMPAD_DECIMAL},
    {QV::VK_DIVIDE, WXK_NUMPAD_DIVIDE},
    {QV::VK_NUMLOCK, WXK_NUMLOCK},
    {QV::VK_SCROLL, WXK_SCROLL},
    {QV::VK_OEM_1, ';'},
    {QV::VK_OEM_PLUS, '='},
    {QV::VK_OEM_COMMA, ','},
    {QV::VK_OEM_MINUS, '-'},
    {QV::VK_OEM_PERIOD, '.'},
    {QV::VK_OEM_2, '/'},
    {QV::VK_OEM_3, '`'},
    {QV::VK_OEM_4, '['},
    {QV::VK_OEM_5, '\\'},
    {QV::VK_OEM_6, ']'},
    {QV::VK_OEM_7, '\''},
};

} // namespace

std::wstring FormatMenuText(const std::wstring& text, MnemonicSet& mnemonics, std::span<const QV::ACCEL> shortcuts)
{
    // Dropping the old mark and key names lets a caption be formatted again after the keys change.
    // With 'C' taken, "&Copy\tCtrl+C" becomes "Copy" here and "C&opy" below.
    std::wstring plain;
    for (wchar_t c : text) {
        if (c == L'\t')
            break;
        if (c != L'&')
            plain += c;
    }
    std::wstring result;
    bool marked = false;
    for (wchar_t c : plain) {
        // When every character is a space or taken, the caption simply gets no mnemonic.
        if (!marked && c != L' ' && !mnemonics.contains(c)) {
            result += L'&';
            mnemonics.insert(c);
            marked = true;
        }
        result += c;
    }
    for (std::size_t i = 0; i < shortcuts.size(); ++i) {
        result += i == 0 ? L"\t" : L" " + QV::Platform::LoadString(QV::kShortcutOrTextId) + L" ";
        result += QV::FormatAcceleratorKey(shortcuts[i].fVirt, shortcuts[i].key);
    }
    // The limit counts the mark and the key names too, so a long list of shortcuts loses its end.
    if (result.size() > kMaxFormattedMenuText)
        result.resize(kMaxFormattedMenuText);
    return result;
}

void UpdateMenuTexts(QV::Platform::MenuResource& menu, std::span<const QV::ACCEL> table)
{
    const std::vector<QV::ACCEL> entries(table.begin(), table.end());
    MnemonicSet barMnemonics;
    for (QV::Platform::MenuResourceItem& item : menu) {
        if (item.separator)
            continue;
        item.text = FormatMenuText(item.text, barMnemonics, {});
    }
    // Bar captions and popup items never share a set: a letter used on the bar stays free inside
    // each popup.
    for (QV::Platform::MenuResourceItem& item : menu) {
        if (!item.IsPopup())
            continue;
        MnemonicSet mnemonics;
        UpdatePopupTexts(item.items, mnemonics, entries);
    }
}

int ToWxKeyCode(BYTE flags, WORD key)
{
    if (!(flags & QV::FVIRTKEY))
        return key;
    // Virtual keys of digits and capital letters equal their character codes.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return key;
    if (key >= QV::VK_NUMPAD0 && key <= QV::VK_NUMPAD9)
        return WXK_NUMPAD0 + (key - QV::VK_NUMPAD0);
    // Both ranges are contiguous, so the offset carries over: VK_F5 lies 4 above VK_F1 and gives
    // WXK_F1 + 4.
    if (key >= QV::VK_F1 && key <= QV::VK_F24)
        return WXK_F1 + (key - QV::VK_F1);
    for (const KeyPair& pair : kKeyPairs)
        if (pair.virtualKey == key)
            return pair.wxKey;
    return 0;
}

WORD FromWxKeyCode(int wxKey)
{
    if ((wxKey >= '0' && wxKey <= '9') || (wxKey >= 'A' && wxKey <= 'Z'))
        return static_cast<WORD>(wxKey);
    // Virtual keys know only capitals: 'c' (99) becomes 99 - 97 + 65 = 67, 'C'.
    if (wxKey >= 'a' && wxKey <= 'z')
        return static_cast<WORD>(wxKey - 'a' + 'A');
    if (wxKey >= WXK_NUMPAD0 && wxKey <= WXK_NUMPAD9)
        return static_cast<WORD>(QV::VK_NUMPAD0 + (wxKey - WXK_NUMPAD0));
    if (wxKey >= WXK_F1 && wxKey <= WXK_F24)
        return static_cast<WORD>(QV::VK_F1 + (wxKey - WXK_F1));
    for (const KeyPair& pair : kKeyPairs)
        if (pair.wxKey == wxKey)
            return pair.virtualKey;
    return 0;
}

wxAcceleratorTable MakeWxAcceleratorTable(std::span<const QV::ACCEL> table)
{
    std::vector<wxAcceleratorEntry> entries;
    for (const QV::ACCEL& accel : table) {
        const int key = ToWxKeyCode(accel.fVirt, accel.key);
        if (key == 0)
            continue;
        int flags = wxACCEL_NORMAL;
        if (accel.fVirt & QV::FALT)
            flags |= wxACCEL_ALT;
        if (accel.fVirt & QV::FCONTROL)
            flags |= wxACCEL_CTRL;
        if (accel.fVirt & QV::FSHIFT)
            flags |= wxACCEL_SHIFT;
        entries.emplace_back(flags, key, QV::MenuIdOfCommand(accel.cmd));
    }
    return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

std::wstring GetToolTipText(UINT id)
{
    const wchar_t* found = id != 0 ? QV::Platform::FindString(id) : nullptr;
    if (found == nullptr)
        return {};
    const std::wstring text = found;
    const std::size_t lineBreak = text.find(L'\n');
    // Tested apart because npos + 1 wraps to 0 and would return the whole string. "Copy
    // image\nCopy" yields "Copy".
    return lineBreak == std::wstring::npos ? std::wstring() : text.substr(lineBreak + 1);
}
