/*
 * Holds a toolbar's buttons as a list of command ids, with 0 for a separator, and converts between
 * ids and full buttons through the command table. Reading takes the ids from the toolbar's
 * settings section and falls back on the default list; writing puts them back under the same value
 * names. A customisation joins the two ends: Begin keeps a copy of the buttons, Reset lends it
 * out, and End drops it and stores the ids of the final buttons.
 */
#include "mainframe/bars/toolbar_buttons.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "base/property_archive_registry.h"
#include "base/text_format.h"

namespace {

constexpr WORD kMainButtons[] = {40185, 40186, 40179, 0, 40006, 40008, 40012, 0, 40313, 40168, 0,
                                 40047, 40041, 0,     40147, 40145, 40142, 0, 40033, 40180, 40331, 40302,
                                 40164, 0,     40054, 40053, 40055, 0,     57667};
constexpr WORD kPrintButtons[] = {40185, 40176, 40186, 0, 57607, 57605, 40327, 0, 40117, 40118, 0, 40058, 0, 57667};
constexpr WORD kWebButtons[] = {40185, 40176, 40179, 0, 40061, 40325, 0, 40063, 40062, 0, 40214, 40215, 0, 57667};

// More buttons than the command table has rows many times over: a larger
// "Count" is damaged, and reading stops there rather than look for billions
// of missing values.
constexpr DWORD kMaxStoredButtons = 4096;

} // namespace

std::span<const WORD> GetDefaultToolbarButtons(UINT toolbarId)
{
    switch (toolbarId) {
    case kMainToolbarId:
        return kMainButtons;
    case kPrintToolbarId:
        return kPrintButtons;
    case kWebToolbarId:
        return kWebButtons;
    default:
        return {};
    }
}

bool IsArrangeableToolbar(UINT toolbarId)
{
    return toolbarId == kMainToolbarId || toolbarId == kPrintToolbarId || toolbarId == kWebToolbarId;
}

ToolbarButton MakeToolbarButton(UINT id)
{
    // An id without a row comes back as a button with id 0, so once GetButtonIds has run over it
    // and the list is stored, the original id is gone and a plain separator remains.
    const CommandTableRow* row = id != 0 ? FindCommandRow(id) : nullptr;
    if (row == nullptr)
        return {};
    return {row->id, row->image, row->dropDown, row->label};
}

std::vector<ToolbarButton> MakeToolbarButtons(std::span<const WORD> ids)
{
    std::vector<ToolbarButton> buttons;
    buttons.reserve(ids.size());
    for (WORD id : ids)
        buttons.push_back(MakeToolbarButton(id));
    return buttons;
}

std::vector<WORD> GetButtonIds(std::span<const ToolbarButton> buttons)
{
    std::vector<WORD> ids;
    ids.reserve(buttons.size());
    for (const ToolbarButton& button : buttons)
        ids.push_back(button.id);
    return ids;
}

std::wstring ToolbarSectionName(UINT toolbarId)
{
    return QV::Format(L"Toolbar Buttons %d", toolbarId);
}

std::vector<WORD> ReadToolbarButtons(QV::IPropertyArchive& archive, UINT toolbarId, std::span<const WORD> defaults)
{
    std::vector<WORD> ids;
    if (archive.StartReadSection(ToolbarSectionName(toolbarId))) {
        DWORD count = 0;
        if (archive.ReadDword(L"Count", count)) {
            // A value that cannot be read leaves no gap: with "Button 1" missing out of three, the
            // result holds buttons 0 and 2 side by side.
            for (DWORD i = 0; i < std::min(count, kMaxStoredButtons); ++i) {
                DWORD id = 0;
                if (archive.ReadDword(QV::Format(L"Button %d", i), id))
                    ids.push_back(static_cast<WORD>(id));
            }
        }
        archive.EndReadSection();
        // The stored count decides, not the ids found: a count of 3 with no readable button
        // returns an empty list, not the defaults.
        if (count != 0)
            return ids;
    }
    return {defaults.begin(), defaults.end()};
}

std::vector<WORD> LoadToolbarButtons(CPropertyArchiveRegistry& settings, UINT toolbarId)
{
    const std::span<const WORD> defaults = GetDefaultToolbarButtons(toolbarId);
    return settings.IsOpen() ? ReadToolbarButtons(settings, toolbarId, defaults)
                             : std::vector<WORD>(defaults.begin(), defaults.end());
}

bool WriteToolbarButtons(QV::IPropertyArchive& archive, UINT toolbarId, std::span<const WORD> ids)
{
    if (ids.empty())
        return true;
    if (!archive.StartWriteSection(ToolbarSectionName(toolbarId)))
        return false;
    bool written = archive.WriteDword(L"Count", static_cast<DWORD>(ids.size()));
    // The write stands before "&& written", so one failed value does not keep the later ones from
    // being written, yet the result stays false.
    for (std::size_t i = 0; i < ids.size(); ++i)
        written = archive.WriteDword(QV::Format(L"Button %d", i), ids[i]) && written;
    archive.EndWriteSection();
    return written;
}

std::vector<ToolbarButton> GetCustomizableButtons(const std::function<std::wstring(UINT)>& textOf)
{
    // The map does the sorting, and assigning to a text already present replaces the earlier
    // button.
    std::map<std::wstring, ToolbarButton> byText;
    for (const CommandTableRow& row : GetCommandTable())
        if (row.customizable && row.image >= 0)
            byText[textOf(row.id)] = MakeToolbarButton(row.id);
    std::vector<ToolbarButton> buttons;
    buttons.reserve(byText.size());
    for (auto& [text, button] : byText)
        buttons.push_back(button);
    return buttons;
}

void ToolbarCustomization::Begin(UINT toolbarId, std::vector<ToolbarButton> current)
{
    m_toolbarId = toolbarId;
    m_kept = std::move(current);
}

const std::vector<ToolbarButton>& ToolbarCustomization::Reset() const
{
    // Needs a Begin with no End since. The returned reference points into the kept copy, so it
    // must not be used after End.
    if (!m_kept)
        throw std::logic_error("No toolbar customisation has begun");
    return *m_kept;
}

bool ToolbarCustomization::End(QV::IPropertyArchive& archive, std::span<const ToolbarButton> final)
{
    // The copy goes before the write, so the customisation is over even when writing fails; the
    // toolbar id stays, as the write needs it.
    m_kept.reset();
    return WriteToolbarButtons(archive, m_toolbarId, GetButtonIds(final));
}
