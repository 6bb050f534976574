// A memory file system of a few pages mounted on a folder of the test's own,
// then filled up: every write into it fails as on a full disk ("No space left
// on device"). Mounting needs root's right to mount; where that is not had
// (a plain user, a container without it) Mounted() is false and the test
// skips. Unmounted (lazily) and removed when the scope ends.
#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "base/file_fixtures.h"

namespace QV::Test {

class FullFileSystem {
public:
    FullFileSystem()
    {
        m_mounted = ::mount("tmpfs", folder.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k,mode=0755") == 0;
        if (!m_mounted)
            return;
        // Filled to the last byte: the writes stop only when it is full.
        std::ofstream filler(folder.path / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 64 && filler.write(block.data(), static_cast<std::streamsize>(block.size())); ++i)
            filler.flush();
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(folder.path.c_str(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }

    TempFolder folder;

private:
    bool m_mounted = false;
};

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
    void Fill(unsigned long long room)
    {
        struct statvfs info {};
        if (::statvfs(folder.path.c_str(), &info) != 0)
            return;
        const unsigned long long free = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
        if (free > room)
            std::ofstream(folder.path / "filler", std::ios::binary) << std::string(free - room, 'f');
    }

    TempFolder folder;

private:
    bool m_mounted = false;
};

} // namespace QV::Test
