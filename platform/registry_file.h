// The settings store's file on disk: reading it whole (up to a size limit),
// setting a damaged file aside, the advisory lock under which instances merge
// their changes, and replacing it atomically. A settings file that is a
// symbolic link stays one: the file it leads to is read and replaced.
// Included only by platform/registry*.cpp.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>

#include "platform/registry_tree.h"

namespace QV::Platform {

// A settings file holds a few kilobytes; one beyond this is not a settings
// file (or a runaway one) and must not fill the memory: it counts as damaged.
constexpr std::size_t kMaxRegistryFileBytes = 16u << 20;

// What tells whether the file changed since it was read.
struct RegistryFileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t seconds = 0;
    long nanoseconds = 0;

    bool operator==(const RegistryFileStamp&) const = default;
};
RegistryFileStamp StampOfRegistryFile(const std::string& path);

struct LoadedRegistryFile {
    enum class Outcome {
        Missing,    // no file: an empty tree
        Loaded,
        SetAside,   // damaged: kept beside under another name, an empty tree
        Unreadable  // cannot be read or set aside: nothing may be saved over it
    };
    Outcome outcome = Outcome::Missing;
    RegistryNode root;
    RegistryFileStamp stamp;
    // SetAside and Unreadable: why; SetAside: the name the file was kept under.
    std::string reason;
    std::string keptAs;
};
// Reads and parses the file; every outcome but Loaded is logged.
LoadedRegistryFile LoadRegistryFile(const std::string& path);

// Replaces the file (the file a link leads to) in one step, mode 0600; false,
// logged, with the system's words for the reason in `reason`, when it cannot
// be written.
bool SaveRegistryFile(const std::string& path, const std::string& text, std::string& reason);

// Holds the advisory lock that serialises the read-merge-write of several
// instances, on "<file>.lock", for its lifetime.
class RegistryFileLock {
public:
    explicit RegistryFileLock(const std::string& path);
    ~RegistryFileLock();
    RegistryFileLock(const RegistryFileLock&) = delete;
    RegistryFileLock& operator=(const RegistryFileLock&) = delete;

private:
    int m_fd;
};

} // namespace QV::Platform
