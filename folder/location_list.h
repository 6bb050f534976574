// The recent target folders of the "Copy to", "Move to" and "Go to" drop-down
// menus, oldest first: choosing one copies or moves the selected files there,
// or opens it, and makes it the newest. Kept between runs in the settings
// section "CopyToList". A member of the application state; the main window
// routes the menu ids to it.
#pragma once

#include <string>
#include <vector>

#include "base/property_archive.h"
#include "base/shell_item.h"
#include "platform/file_operation.h"

class Coupling;

namespace QV {
class CShellMenu;
}

class LocationList {
public:
    // Menu ids of the location entries: the base plus the entry's index.
    static constexpr UINT kCopyToFirstId = 5200;
    static constexpr UINT kMoveToFirstId = 5300;
    static constexpr UINT kGoToFirstId = 5400;
    // The main window's commands at the foot of the menus.
    static constexpr UINT kNewCopyLocationId = 40019;
    static constexpr UINT kNewMoveLocationId = 40107;
    static constexpr UINT kGoToOtherLocationId = 40075;
    static constexpr UINT kAddCurrentFolderId = 40074;
    static constexpr UINT kClearLocationsId = 40105;
    // Before an append the list keeps at most this many entries, so it holds
    // one more afterwards.
    static constexpr std::size_t kKeptBeforeAdd = 8;

    // `owner` is told to refresh its view after a copy or move.
    explicit LocationList(Coupling& owner) : m_owner(owner) {}

    // The pictures, desktop and documents folders, in that order; a folder
    // that cannot be had (not set, or missing) is skipped.
    void AddSpecialFolders();
    // Removes the first entry that names the same object, drops the oldest when
    // more than kKeptBeforeAdd remain, and appends the item as the newest.
    void Add(const QV::CShellItem& item);
    // A copy of the newest entry; throws std::out_of_range for an empty list.
    QV::CShellItem GetMostRecent() const { return m_entries.at(m_entries.size() - 1); }
    // False when `index` is outside the list; else `item` := entry `index`,
    // which becomes the newest.
    bool Use(int index, QV::CShellItem& item);
    void Clear() { m_entries.clear(); }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const QV::CShellItem& GetEntry(int index) const { return m_entries.at(static_cast<std::size_t>(index)); }

    // The section "CopyToList" of the archive's current section: "Count" and
    // one parsing name per entry, "Item %d". Loading empties the list first and
    // leaves out each entry that cannot be read or no longer exists.
    void Load(QV::IPropertyArchive* archive);
    bool Save(QV::IPropertyArchive* archive) const;

    // The entries, newest first, under their prefix, a separator, then the
    // menu's commands.
    void BuildCopyToMenu(QV::CShellMenu& menu) const;
    void BuildMoveToMenu(QV::CShellMenu& menu) const;
    void BuildGoToMenu(QV::CShellMenu& menu) const;

    // Copies or moves the files (full paths) into entry `index`, which becomes
    // the newest. Nothing for an index outside the list or a target without a
    // file-system path. A target that is no longer a folder is reported to the
    // host and nothing moves (ERROR_PATH_NOT_FOUND). The host asks before
    // anything is replaced and reports each failure; a failed operation shows
    // string 162 in an error box, a finished one refreshes the owner's view.
    // The operation's result.
    int CopyTo(int index, const std::vector<std::wstring>& files, IFileOperationHost& host);
    int MoveTo(int index, const std::vector<std::wstring>& files, IFileOperationHost& host);

private:
    int Transfer(int index, const std::vector<std::wstring>& files, IFileOperationHost& host, UINT function);
    void BuildMenu(QV::CShellMenu& menu, int prefixId, UINT firstId) const;

    std::vector<QV::CShellItem> m_entries;
    Coupling& m_owner;
};
