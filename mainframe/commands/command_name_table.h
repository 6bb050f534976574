// Commands named by their menu texts: the name table (text -> command id)
// through which stored keyboard shortcuts find their commands, and the text
// of a command for lists and tips. A text is the menu item's text with every
// "&" removed and cut at the first tab (the key names after it).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/menu_resource.h"
#include "platform/win_types.h"

// The longest item text read from a menu, as the menu's item buffer holds.
constexpr std::size_t kMaxMenuTextLength = 260;

// `text` without "&" and without anything from its first tab on.
std::wstring CleanMenuText(const std::wstring& text);

// The cleaned text of the item of `menu` (its popups searched too) that sends
// `id`, or nothing.
std::optional<std::wstring> FindMenuText(const QV::Platform::MenuResource& menu, UINT id);

// The text of command `id`: from the menu bar's menu, else from the toolbar
// texts menu, else the id in decimal.
std::wstring GetCommandText(const QV::Platform::MenuResource& menuBar, const QV::Platform::MenuResource& toolbarTexts, UINT id);

class CommandNameTable {
public:
    // Enters every command item of `menu` (popups entered recursively,
    // separators skipped) under its cleaned text; a later item with the same
    // text replaces an earlier one. Adds to what is there.
    void BuildNameTable(const QV::Platform::MenuResource& menu);
    void Clear() { m_names.clear(); }

    // The command of a name, or nothing.
    std::optional<UINT> Find(const std::wstring& name) const;
    const std::map<std::wstring, UINT>& GetNames() const { return m_names; }

private:
    void Enter(const std::vector<QV::Platform::MenuResourceItem>& items);

    std::map<std::wstring, UINT> m_names;
};
