// Small trees on disk for tests of opening, listing and zipping folders, and
// folders opened the way the browser opens them.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "base/file_fixtures.h"
#include "folder/folder.h"

namespace QV::Test {

// A/x.jpg and A/B/y.jpg.
inline void MakeTree(const TempFolder& temp)
{
    std::filesystem::create_directories(temp.path / "A" / "B");
    WriteText(temp.path / "A" / "x.jpg", "x-data");
    WriteText(temp.path / "A" / "B" / "y.jpg", "y-data");
}

inline constexpr uint64_t kSparseSize = uint64_t{5} << 30;

// Everything a folder may hold besides plain files, in "odd": a photo, a hidden
// file, a sub-folder, links to the photo and to the sub-folder, a dangling link,
// a FIFO (reading it would block) and a sparse file of 5 GiB.
inline void MakeOddTree(const TempFolder& temp)
{
    const auto odd = temp.path / "odd";
    std::filesystem::create_directories(odd / "sub");
    WriteText(odd / "photo.jpg", "jpeg");
    WriteText(odd / ".hidden.jpg", "h");
    std::filesystem::create_symlink("photo.jpg", odd / "link.jpg");
    std::filesystem::create_directory_symlink("sub", odd / "toSub");
    std::filesystem::create_symlink("missing.jpg", odd / "dangling.jpg");
    ASSERT_EQ(::mkfifo((odd / "pipe.jpg").c_str(), 0600), 0);
    const int big = ::open((odd / "big.raw").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(big, 0);
    ASSERT_EQ(::ftruncate(big, static_cast<off_t>(kSparseSize)), 0);
    ::close(big);
}

// Null when the path does not parse or the folder cannot be opened.
inline RefPtr<Folder> OpenFolder(const std::wstring& path, bool showHidden = false)
{
    CShellItem location;
    if (!location.ParseDisplayName(path))
        return nullptr;
    RefPtr<Folder> folder(new RefObj<Folder>(showHidden));
    return folder->Open(location) ? folder : nullptr;
}

// The item of that file name in the folder; null when there is none.
inline RefPtr<FolderItem> ItemNamed(Folder& folder, const std::wstring& name)
{
    CAutoLock lock(folder.GetLock());
    return folder.GetItem(folder.FindItem(name));
}

} // namespace QV::Test
