// The buttons of the main window's toolbars as data: the default lists of the
// three main toolbars, the button a command id makes from the command table
// (an id without a row is a separator), the arrangement the user keeps in the
// settings section "Toolbar Buttons %d", the commands offered for placing on
// a toolbar, and the state of one customisation (the copy kept for Reset and
// what is written when it ends).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/property_archive.h"
#include "mainframe/commands/command_table.h"
#include "platform/win_types.h"

class CPropertyArchiveRegistry;

// The toolbars' ids; the first three are the main toolbars the user arranges.
constexpr UINT kMainToolbarId = 100;
constexpr UINT kPrintToolbarId = 30006;
constexpr UINT kWebToolbarId = 30012;
constexpr UINT kSearchToolbarId = 30016;
constexpr UINT kTagToolbarId = 30018;
constexpr UINT kDateToolbarId = 30020;
constexpr UINT kStatusToolbarId = 30023;

// The default button list of a main toolbar (0 for a separator); empty for
// any other toolbar.
std::span<const WORD> GetDefaultToolbarButtons(UINT toolbarId);
// Only the main toolbars take insertions and deletions while customised.
bool IsArrangeableToolbar(UINT toolbarId);

struct ToolbarButton {
    WORD id = 0;  // 0 for a separator
    int image = -1;
    CommandTableRow::DropDown dropDown = CommandTableRow::DropDown::None;
    UINT label = 0;  // string whose text before its first line break labels the button

    bool IsSeparator() const { return id == 0; }
    friend bool operator==(const ToolbarButton&, const ToolbarButton&) = default;
};

// The button of command `id`: from its row of the command table, a separator
// when the table has no row for it.
ToolbarButton MakeToolbarButton(UINT id);
std::vector<ToolbarButton> MakeToolbarButtons(std::span<const WORD> ids);
// The command ids of `buttons` (0 for each separator), as they are stored.
std::vector<WORD> GetButtonIds(std::span<const ToolbarButton> buttons);

// "Toolbar Buttons %d".
std::wstring ToolbarSectionName(UINT toolbarId);
// The stored arrangement of `toolbarId` when its section holds a non-zero
// "Count" (values that cannot be read are skipped), else `defaults`.
std::vector<WORD> ReadToolbarButtons(QV::IPropertyArchive& archive, UINT toolbarId, std::span<const WORD> defaults);
// The arrangement a toolbar is made with: the stored one from the settings
// (ReadToolbarButtons), or the defaults when the settings cannot be opened.
std::vector<WORD> LoadToolbarButtons(CPropertyArchiveRegistry& settings, UINT toolbarId);
// Writes the arrangement: "Count" and each "Button %d". An empty
// arrangement writes nothing, so the stored one stays. False when the
// section cannot be written.
bool WriteToolbarButtons(QV::IPropertyArchive& archive, UINT toolbarId, std::span<const WORD> ids);

// The commands that may be placed on a toolbar: the rows marked customisable
// that have a picture, ordered by their texts (ordinal); of rows with equal
// texts the last one stays.
std::vector<ToolbarButton> GetCustomizableButtons(const std::function<std::wstring(UINT)>& textOf);

// One customisation of one toolbar: Begin keeps a copy of its buttons,
// Reset gives that copy back, End writes the final arrangement.
class ToolbarCustomization {
public:
    void Begin(UINT toolbarId, std::vector<ToolbarButton> current);
    bool IsActive() const { return m_kept.has_value(); }
    UINT GetToolbarId() const { return m_toolbarId; }
    // The buttons the toolbar had when the customisation began.
    const std::vector<ToolbarButton>& Reset() const;
    // Forgets the copy and writes `final` (nothing when it is empty).
    bool End(QV::IPropertyArchive& archive, std::span<const ToolbarButton> final);

private:
    UINT m_toolbarId = 0;
    std::optional<std::vector<ToolbarButton>> m_kept;
};
