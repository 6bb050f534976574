// A small tree on disk for tests of opening and zipping folders:
// A/x.jpg and A/B/y.jpg, and folders opened the way the browser opens them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_fixtures.h"
#include "folder/folder.h"

namespace QV::Test {

inline void MakeTree(const TempFolder& temp)
{
    std::filesystem::create_directories(temp.path / "A" / "B");
    WriteText(temp.path / "A" / "x.jpg", "x-data");
    WriteText(temp.path / "A" / "B" / "y.jpg", "y-data");
}

// Null when the path does not parse or the folder cannot be opened.
inline RefPtr<Folder> OpenFolder(const std::wstring& path)
{
    CShellItem location;
    if (!location.ParseDisplayName(path))
        return nullptr;
    RefPtr<Folder> folder(new RefObj<Folder>());
    return folder->Open(location) ? folder : nullptr;
}

} // namespace QV::Test
