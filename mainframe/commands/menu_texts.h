// The menu bar's texts rewritten for the keyboard shortcuts in force: each
// item gets a fresh mnemonic letter and, after a tab, the names of the keys
// that reach its command; the key table given to the toolkit; the tip texts
// of toolbar buttons. UI thread only where a window is touched.
#pragma once

#include <set>
#include <span>
#include <string>

#include <wx/accel.h>

#include "platform/menu_resource.h"
#include "platform/win_types.h"
#include "ui/accelerator_table.h"

// The longest text an item is given.
constexpr std::size_t kMaxFormattedMenuText = 260;

// The characters already taken as mnemonics within one menu (with its
// submenus); compared exactly.
using MnemonicSet = std::set<wchar_t>;

// `text` without "&", cut at its first tab; "&" before its first character
// that is neither a space nor taken (which is then taken); then, after a
// tab, each shortcut ("Alt+", "Ctrl+", "Shift+" and the key), joined by
// " OR ". At most kMaxFormattedMenuText characters.
std::wstring FormatMenuText(const std::wstring& text, MnemonicSet& mnemonics, std::span<const QV::ACCEL> shortcuts);

// Rewrites the texts of `menu`: the top-level items with one mnemonic set and
// no shortcuts, each popup's items (submenus included) with a set of their
// own and the shortcuts of the item's command from `table`, in table order.
void UpdateMenuTexts(QV::Platform::MenuResource& menu, std::span<const QV::ACCEL> table);

// The toolkit's key code of a stored key code (a virtual key, else a
// character); 0 for a code the toolkit has no key for.
int ToWxKeyCode(BYTE flags, WORD key);
// The stored virtual-key code of a toolkit key code; 0 for none.
WORD FromWxKeyCode(int wxKey);
// The toolkit's table of `table`: each entry sends its command's menu id.
// Entries whose key the toolkit cannot name are left out.
wxAcceleratorTable MakeWxAcceleratorTable(std::span<const QV::ACCEL> table);

// The tip of a toolbar button: the string `id` from just after its first line
// break; empty when it has none or the table has no string `id` (no tip is
// then shown).
std::wstring GetToolTipText(UINT id);
