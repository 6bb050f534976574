// A memory file system of a few pages mounted on a folder of the test's own,
// then filled up: every write into it fails as on a full disk ("No space left
// on device"). A test may first put its own files there and leave a little
// room, so that a write fails part-way. Mounting needs root's right to mount;
// where that is not had (a plain user, a container without it) Mounted() is
// false and the test skips. Unmounted (lazily) and removed when the scope ends.
#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/file_fixtures.h"

namespace QV::Test {

class FullFileSystem {
public:
    FullFileSystem() : FullFileSystem(16 * kPage, {}, 0) {}
    // `bytes` in all (whole pages); `place` writes the test's files into the
    // folder while there is room; then all is filled but `roomLeft` bytes
    // (whole pages).
    FullFileSystem(std::size_t bytes, const std::function<void(const std::filesystem::path& folder)>& place,
                   std::size_t roomLeft)
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        m_mounted = ::mount("tmpfs", folder.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!m_mounted)
            return;
        if (place)
            place(folder.path);
        // Filled to the last byte: the writes stop only when it is full.
        const std::filesystem::path filler = folder.path / "filler";
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(kPage, 'f');
            for (std::size_t i = 0; i < bytes / kPage && out.write(block.data(), kPage); ++i)
                out.flush();
        }
        // The room is given back from the filler's end, a page at a time.
        const std::uintmax_t filled = std::filesystem::file_size(filler);
        const std::uintmax_t freed = std::min<std::uintmax_t>(filled, roomLeft / kPage * kPage);
        std::filesystem::resize_file(filler, filled - freed);
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(folder.path.c_str(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    // The names in the folder, sorted: the test's files, "filler", and
    // whatever a failed write left behind.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder;

private:
    static constexpr std::size_t kPage = 4096;
    bool m_mounted = false;
};

// Writes the file "filler" into `folder` until its file system has no more
// than `room` bytes free.
inline void FillFolderUntil(const std::filesystem::path& folder, unsigned long long room)
{
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return;
    const unsigned long long free = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    if (free > room)
        std::ofstream(folder / "filler", std::ios::binary) << std::string(free - room, 'f');
}

// A memory file system of `kilobytes` that holds at most `files` files and
// folders, its own folder among them: once they are made, no new file can be
// made in it ("No space left on device"), as in a full FAT root folder.
// Mounted() and the end of the scope as for FullFileSystem.
class SmallFileSystem {
public:
    SmallFileSystem(int kilobytes, int files)
    {
        const std::string options =
            "size=" + std::to_string(kilobytes) + "k,nr_inodes=" + std::to_string(files) + ",mode=0755";
        m_mounted = ::mount("tmpfs", folder.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(folder.path.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    // Fills it with the file "filler" (one of its files) until no more than
    // `room` bytes are free.
    void Fill(unsigned long long room) { FillFolderUntil(folder.path, room); }

    TempFolder folder;

private:
    bool m_mounted = false;
};

} // namespace QV::Test
