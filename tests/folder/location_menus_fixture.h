// Folders for the location-list and history tests: named subfolders of a
// temporary folder, as shell items.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/shell_item.h"
#include "platform/text.h"

namespace QV::Test {

class LocationFolders {
public:
    // The folder `name` (made when missing) as a shell item.
    CShellItem Item(const std::string& name) const
    {
        std::filesystem::create_directories(root.path / name);
        CShellItem item;
        if (!item.ParseDisplayName(Path(name)))
            throw std::runtime_error("cannot parse " + name);
        return item;
    }
    std::wstring Path(const std::string& name) const { return root.Wide(name); }
    static std::wstring PathOf(const CShellItem& item)
    {
        std::wstring path;
        item.GetPath(path);
        return path;
    }
    std::vector<std::wstring> PathsOf(std::initializer_list<const char*> names) const
    {
        std::vector<std::wstring> paths;
        for (const char* name : names)
            paths.push_back(Path(name));
        return paths;
    }
    // The paths of a list's entries (GetCount, GetEntry), oldest first.
    template <typename List>
    static std::vector<std::wstring> EntryPaths(const List& list)
    {
        std::vector<std::wstring> paths;
        for (int i = 0; i < list.GetCount(); ++i)
            paths.push_back(PathOf(list.GetEntry(i)));
        return paths;
    }

    TempFolder root;
};

} // namespace QV::Test
