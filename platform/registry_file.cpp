#include "platform/registry_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/glib_holders.h"
#include "platform/registry_key_file.h"

namespace QV::Platform {
namespace {

// The file a path leads to when it is a symbolic link (followed to its end,
// even when that does not exist yet); the path itself otherwise.
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target - 1);
        if (length < 0)
            break;
        const std::string link(target, static_cast<std::size_t>(length));
        const std::size_t slash = current.rfind('/');
        current = (link.front() == '/' || slash == std::string::npos) ? link : current.substr(0, slash + 1) + link;
    }
    return current;
}

// Moves a damaged file to "<file>.damaged-<date>-<time>[-n]" without replacing
// an earlier damaged copy.
std::string SetAside(const std::string& path)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    for (int n = 0; n < 100; ++n) {
        const std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno != EEXIST)
            break;
    }
    return {};
}

enum class ReadResult { Read, Missing, TooLarge, Failed };

// The whole file, unless it is larger than a settings file can be.
ReadResult ReadWhole(const std::string& path, std::string& text, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = g_strerror(errno);
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat info {};
    ReadResult result = ReadResult::Read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        result = ReadResult::Failed;
    }
    // Read one byte past the limit, so that a file that grew meanwhile is caught too.
    text.clear();
    char buffer[65536];
    while (result == ReadResult::Read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = g_strerror(errno);
            result = ReadResult::Failed;
        } else if (n == 0) {
            break;
        } else if (text.size() + static_cast<std::size_t>(n) > kMaxRegistryFileBytes) {
            error = "larger than " + std::to_string(kMaxRegistryFileBytes >> 20) + " MiB";
            result = ReadResult::TooLarge;
        } else {
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

} // namespace

RegistryFileStamp StampOfRegistryFile(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

LoadedRegistryFile LoadRegistryFile(const std::string& path)
{
    using Outcome = LoadedRegistryFile::Outcome;
    const std::string file = FollowLinks(path);
    const RegistryFileStamp stamp = StampOfRegistryFile(file);
    std::string text, reason;
    switch (ReadWhole(file, text, reason)) {
    case ReadResult::Missing:
        return {Outcome::Missing, {}, {}, {}, {}};
    case ReadResult::Failed:
        g_warning("Settings file %s cannot be read (%s); settings are not saved while it cannot be read",
                  path.c_str(), reason.c_str());
        return {Outcome::Unreadable, {}, stamp, reason, {}};
    case ReadResult::TooLarge:
        break;
    case ReadResult::Read:
        if (auto root = ReadRegistryKeyFile(text, reason))
            return {Outcome::Loaded, std::move(*root), stamp, {}, {}};
        break;
    }
    const std::string aside = SetAside(file);
    if (aside.empty()) {
        g_warning("Settings file %s is damaged (%s) and cannot be set aside; settings are not saved", path.c_str(),
                  reason.c_str());
        return {Outcome::Unreadable, {}, stamp, "damaged: " + reason, {}};
    }
    g_warning("Settings file %s is damaged (%s); it was kept as %s and the settings start empty", path.c_str(),
              reason.c_str(), aside.c_str());
    return {Outcome::SetAside, {}, {}, reason, aside};
}

bool SaveRegistryFile(const std::string& path, const std::string& text, std::string& reason)
{
    // Replacing the link itself would turn it into a plain file and cut it off
    // from where the user keeps the settings.
    const std::string file = FollowLinks(path);
    GErrorHolder error;
    if (!g_file_set_contents_full(file.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, error.Out())) {
        const std::string message = error.Message("unknown error");
        g_warning("Settings file %s cannot be written: %s", file.c_str(), message.c_str());
        // GLib's message names its temporary file and ends with the system's
        // words ("...: write() failed: No space left on device"): those are
        // what the user is told.
        const std::size_t last = message.rfind(": ");
        reason = last == std::string::npos ? message : message.substr(last + 2);
        return false;
    }
    return true;
}

RegistryFileLock::RegistryFileLock(const std::string& path)
    : m_fd(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
{
    if (m_fd >= 0) {
        while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

RegistryFileLock::~RegistryFileLock()
{
    if (m_fd >= 0)
        close(m_fd);  // closing releases the lock
}

} // namespace QV::Platform
