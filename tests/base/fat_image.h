// A FAT file system in an image file, mounted through FUSE by fusefat on a
// folder of the test's own, as a memory card shows up: no hard links, and a
// write onto a full disk fails with "Operation not permitted". Needs
// mkfs.fat, fusefat and the right to mount through FUSE; where one is missing,
// Mounted() is false and the test skips. Unmounted when the scope ends.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/file_fixtures.h"
#include "base/full_file_system.h"

namespace QV::Test {

class FatImage {
public:
    explicit FatImage(int kilobytes)
    {
        const std::string image = (m_imageFolder.path / "card.img").string();
        const std::string command = "command -v fusefat >/dev/null && truncate -s " + std::to_string(kilobytes) + "k '" +
                                    image + "' && PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.fat '" + image +
                                    "' >/dev/null 2>&1 && fusefat -o rw+ '" + image + "' '" + folder.path.string() +
                                    "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        // Mounted when the folder now lies on another file system than the one holding it.
        struct stat inside {};
        struct stat outside {};
        m_mounted = ::stat(folder.path.c_str(), &inside) == 0 && ::stat(m_imageFolder.path.c_str(), &outside) == 0 &&
                    inside.st_dev != outside.st_dev;
    }
    ~FatImage()
    {
        if (m_mounted)
            std::system(("fusermount -u -z '" + folder.path.string() + "' >/dev/null 2>&1").c_str());
    }
    FatImage(const FatImage&) = delete;
    FatImage& operator=(const FatImage&) = delete;

    bool Mounted() const { return m_mounted; }
    // Fills it with the file "filler" until no more than `room` bytes are free.
    void Fill(unsigned long long room) { FillFolderUntil(folder.path, room); }

    TempFolder folder;

private:
    TempFolder m_imageFolder;
    bool m_mounted = false;
};

} // namespace QV::Test
