// A FAT file system in a small image file, mounted through fusefat on a
// folder of the test's own while the scope lives: the file system of a
// memory card or a USB stick as the program meets it. It keeps no hard
// links, no permissions and no extended attributes, has no rename that
// refuses an existing name, gives a file the time of a rename, keeps write
// times in steps of two seconds with a change time that is always the write
// time, takes names of up to 255 UTF-16 units, and fails a write onto a full
// disk with "Operation not permitted". Needs fusefat, mkfs.fat and the FUSE
// device; where one is missing, Mounted() is false and Why() says what.
// Unmounted and removed when the scope ends.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/file_fixtures.h"
#include "base/full_file_system.h"

namespace QV::Test {

class FatImage {
public:
    explicit FatImage(int kilobytes = 16 * 1024)
    {
        const std::string image = (m_imageFolder.path / "card.img").string();
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_why = "no FUSE device to mount a FAT image through";
            return;
        }
        if (std::system(("command -v fusefat >/dev/null && truncate -s " + std::to_string(kilobytes) + "k '" + image +
                         "' && PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.fat '" + image + "' >/dev/null 2>&1")
                            .c_str()) != 0) {
            m_why = "fusefat or mkfs.fat (dosfstools) is missing, or cannot make a FAT image";
            return;
        }
        // fusefat goes into the background once the file system is mounted.
        if (std::system(("fusefat -o rw+ '" + image + "' '" + folder.path.string() + "' >/dev/null 2>&1").c_str()) !=
            0) {
            m_why = "fusefat cannot mount a FAT image";
            return;
        }
        // Mounted when the folder now lies on another file system than the one holding it.
        struct stat inside {};
        struct stat outside {};
        m_mounted = ::stat(folder.path.c_str(), &inside) == 0 && ::stat(m_imageFolder.path.c_str(), &outside) == 0 &&
                    inside.st_dev != outside.st_dev;
        if (!m_mounted)
            m_why = "the FAT image did not mount";
    }
    ~FatImage()
    {
        // fusefat ends itself once its file system is unmounted.
        if (m_mounted && ::umount2(folder.path.c_str(), MNT_DETACH) != 0)
            static_cast<void>(std::system(("fusermount -u -z '" + folder.path.string() + "' >/dev/null 2>&1").c_str()));
    }
    FatImage(const FatImage&) = delete;
    FatImage& operator=(const FatImage&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    // Fills it with the file "filler" until no more than `room` bytes are free.
    void Fill(unsigned long long room) { FillFolderUntil(folder.path, room); }

    // Where the FAT file system is mounted.
    TempFolder folder;

private:
    TempFolder m_imageFolder;
    bool m_mounted = false;
    std::string m_why;
};

} // namespace QV::Test
