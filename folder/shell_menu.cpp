/*
 * Builds the entry list of a pop-up menu in call order, looking up command texts and prefixes in
 * the string table and names and icons through the shell. Each adder appends at most one entry,
 * and a failed lookup of a text returns false before anything is appended, so the menu stays as it
 * was.
 */
#include "folder/shell_menu.h"

#include <algorithm>

#include "platform/content_type.h"
#include "platform/shell_namespace.h"
#include "platform/string_table.h"

namespace QV {

namespace {

// The icon of a location without a file-system path (the places root and
// other virtual folders): the folder icon.
constexpr char kFolderContentType[] = "inode/directory";

} // namespace

int GetLocationIcon(const CShellItem& location)
{
    // Stays -1 when the file lookup stores no index; AddItem adds the entry regardless.
    int icon = -1;
    std::wstring path;
    if (location.GetPath(path))
        Platform::SystemIconIndexOfFile(path, icon);
    else
        icon = Platform::SystemIconIndexOf(kFolderContentType);
    return icon;
}

bool CShellMenu::AddCommand(UINT stringId, UINT commandId)
{
    const wchar_t* text = Platform::FindString(stringId);
    if (text == nullptr || *text == L'\0')
        return false;
    m_entries.push_back({Kind::Command, commandId, text, nullptr});
    return true;
}

void CShellMenu::AddSeparator()
{
    // Only location entries carry a record, so `item` is null here and for commands.
    m_entries.push_back({Kind::Separator, 0, {}, nullptr});
}

bool CShellMenu::AddItem(int prefixId, UINT commandId, const CShellItem& location)
{
    auto item = std::make_unique<ShellMenuItem>();
    if (prefixId != -1) {
        const wchar_t* prefix = Platform::FindString(static_cast<unsigned>(prefixId));
        if (prefix == nullptr)
            return false;
        item->label = prefix;
    }
    std::wstring path;
    if (location.GetPath(path)) {
        // A null location gets neither path nor name, leaving just the prefix as its label.
        item->label += path;
    } else if (!location.IsNull()) {
        // A virtual folder: the shell's name for it.
        CShellDesktop desktop;
        item->label += desktop.GetDisplayNameOf(location.Get(), SHGDN_NORMAL);
    }
    item->icon = GetLocationIcon(location);
    std::wstring text = item->label;
    m_entries.push_back({Kind::Location, commandId, std::move(text), std::move(item)});
    return true;
}

SIZE CShellMenu::MeasureItem(SIZE textExtent)
{
    // A text of 100 by 16 gives 120 by 24, one of 100 by 30 gives 120 by 30.
    return SIZE{textExtent.cx + 20, std::max<LONG>(textExtent.cy, kShellMenuItemMinHeight)};
}

} // namespace QV
