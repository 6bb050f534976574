/*
 * Turns shortcut entries into display text and carries a table to and from the archive. Commands
 * are stored by name instead of by number, so the caller supplies a lookup for each direction, and
 * an entry whose lookup fails is dropped. ReadKeys and WriteKeys depend on the same value names
 * and the same packing of flags and key, so a change to one has to be matched in the other.
 */
#include "ui/accelerator_table.h"

#include <algorithm>

#include "base/text_format.h"
#include "platform/string_table.h"
#include "ui/virtual_keys.h"

namespace QV {
namespace {

constexpr unsigned kAltText = 274;
constexpr unsigned kCtrlText = 275;
constexpr unsigned kShiftText = 276;

constexpr const wchar_t* kKeysSection = L"Keys";
// More shortcuts than any menu has commands: a larger "Count" is damaged, and
// reading stops there rather than look for billions of missing entries.
constexpr DWORD kMaxStoredShortcuts = 4096;

// Every shorthand includes FVIRTKEY, so the letters in the table are virtual-key codes, not
// characters. VCS, for example, is 0x01 | 0x08 | 0x04 = 0x0D.
constexpr BYTE V = FVIRTKEY;
constexpr BYTE VC = FVIRTKEY | FCONTROL;
constexpr BYTE VCS = FVIRTKEY | FCONTROL | FSHIFT;
constexpr BYTE VS = FVIRTKEY | FSHIFT;
constexpr BYTE VA = FVIRTKEY | FALT;

// The order matters where keys repeat: Ctrl+Shift+S stands here twice, and 57604 wins because it
// comes before 40466. Function keys count from VK_F1, so VK_F1 + 9 is F10.
constexpr ACCEL kDefaultTable[] = {
    {V, 'A', 40456},        {VC, 'A', 57642},       {VCS, 'A', 40330},      {VC, 'C', 57634},
    {VCS, 'C', 40082},      {V, 'D', 40324},        {VC, 'D', 40035},       {VCS, 'D', 40168},
    {VCS, 'F', 40185},      {VC, 'I', 40046},       {V, 'L', 40452},        {VS, 'L', 40357},
    {VCS, 'L', 40313},      {VC, 'N', 40010},       {VCS, 'N', 40176},      {VC, 'O', 57601},
    {VC, 'P', 57607},       {VCS, 'P', 40179},      {V, 'R', 40453},        {VC, 'R', 40462},
    {VS, 'R', 40359},       {V, 'S', 40041},        {VC, 'S', 40247},       {VCS, 'S', 57604},
    {VCS, 'S', 40466},      {VS, 'T', 40318},       {VCS, 'T', 40231},      {VC, 'U', 40086},
    {VC, 'V', 57637},       {V, VK_DELETE, 40033},  {VS, VK_DELETE, 57635}, {V, VK_F1, 57667},
    {V, VK_F1 + 9, 40083},  {V, VK_F1 + 10, 40172}, {V, VK_F1 + 1, 40013},  {V, VK_F1 + 2, 40331},
    {V, VK_F1 + 3, 40157},  {V, VK_F1 + 4, 40180},  {V, VK_F1 + 5, 40145},  {VC, VK_F1 + 5, 40146},
    {V, VK_F1 + 6, 40227},  {V, VK_F1 + 7, 40228},  {V, VK_F1 + 8, 40016},  {VC, VK_INSERT, 57634},
    {VS, VK_INSERT, 57637}, {VA, VK_LEFT, 40006},   {VA, VK_RETURN, 40059}, {VA, VK_RIGHT, 40008},
    {V, VK_SPACE, 40184},   {VA, VK_UP, 40012},     {VCS, 'W', 40186},      {VC, 'X', 57635},
    {VC, 'Z', 40047},
};

std::wstring IndexedName(const wchar_t* prefix, std::size_t index) { return Format(L"%s %d", prefix, index); }

} // namespace

std::wstring FormatAcceleratorKey(BYTE flags, WORD key)
{
    std::wstring text;
    if (flags & FALT)
        text += Platform::LoadString(kAltText);
    if (flags & FCONTROL)
        text += Platform::LoadString(kCtrlText);
    if (flags & FSHIFT)
        text += Platform::LoadString(kShiftText);
    // Without FVIRTKEY the key is a character code and is appended as it is. Key 0 adds nothing,
    // which keeps a null character out of the text of an empty entry.
    if (flags & FVIRTKEY)
        text += GetKeyNameText(key);
    else if (key != 0)
        text += static_cast<wchar_t>(key);
    return text;
}

AcceleratorTable AcceleratorTable::Default()
{
    return AcceleratorTable(std::vector<ACCEL>(std::begin(kDefaultTable), std::end(kDefaultTable)));
}

std::optional<AcceleratorTable> AcceleratorTable::ReadKeys(
    IPropertyArchive& archive, const std::function<std::optional<WORD>(const std::wstring&)>& commandOf)
{
    // The section is closed only after it was opened, so this early return skips EndReadSection;
    // every later path has to reach it.
    if (!archive.StartReadSection(kKeysSection))
        return std::nullopt;
    std::vector<ACCEL> entries;
    DWORD count = 0;
    if (archive.ReadDword(L"Count", count)) {
        for (DWORD i = 0; i < std::min(count, kMaxStoredShortcuts); ++i) {
            std::wstring name;
            DWORD key = 0;
            // A missing name or key skips just this index, and the entries after it are still
            // read.
            if (!archive.ReadString(IndexedName(L"Id", i), name) || !archive.ReadDword(IndexedName(L"Key", i), key))
                continue;
            // Undoes KeyCombination: 0x0053000D gives flags 0x0D and key 0x53, which is
            // Ctrl+Shift+S. Bits 8 to 15 are ignored.
            if (const std::optional<WORD> command = commandOf(name))
                entries.push_back({static_cast<BYTE>(key & 0xFF), static_cast<WORD>(key >> 16), *command});
        }
    }
    archive.EndReadSection();
    // A stored Count of 0 ends here too, so a saved empty table gets the same answer as a missing
    // one.
    if (entries.empty())
        return std::nullopt;
    return AcceleratorTable(std::move(entries));
}

bool AcceleratorTable::WriteKeys(IPropertyArchive& archive,
                                 const std::function<std::optional<std::wstring>(WORD)>& nameOf) const
{
    if (!archive.StartWriteSection(kKeysSection))
        return false;
    // Numbered without gaps: a number left out would keep what an earlier
    // save wrote under it, and a shortcut removed since would come back.
    DWORD count = 0;
    bool written = true;
    for (const ACCEL& entry : m_entries) {
        const std::optional<std::wstring> name = nameOf(entry.cmd);
        // Skipping leaves the count alone: of three entries with the middle one nameless, the
        // others are stored under 0 and 1 and Count becomes 2.
        if (!name)
            continue;
        // The write stands to the left of && so that it still runs after an earlier one failed;
        // one failure does not stop the rest, but the result stays false.
        written = archive.WriteString(IndexedName(L"Id", count), *name) && written;
        written = archive.WriteDword(IndexedName(L"Key", count), KeyCombination(entry)) && written;
        ++count;
    }
    // Values left from a longer earlier table stay in the section, but ReadKeys stops at this
    // number and never looks at them.
    written = archive.WriteDword(L"Count", count) && written;
    archive.EndWriteSection();
    return written;
}

} // namespace QV
