#include "platform/process_temp_folder.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/file_handle.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

namespace fs = std::filesystem;

// How long a folder of an ended process is kept: the mail program it handed
// its files to reads them when the user sends, which may be after the viewer
// has closed.
constexpr auto kKeptAfterExit = std::chrono::hours(24);

// A directory of this user, not a link put in its place.
bool IsOwnFolder(const fs::path& path, struct stat& info)
{
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool IsOwnFolder(const fs::path& path)
{
    struct stat info {};
    return IsOwnFolder(path, info);
}

// Whether the process of that id has ended (a process of another user that
// still runs is not ended).
bool ProcessHasEnded(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes the folders of the prefix that this user owns, whose processes have
// ended, and that nothing has changed in for a day.
void RemoveStaleFolders(const fs::path& temp, const std::string& prefix)
{
    const auto now = std::chrono::system_clock::now();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(temp, error)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (name.rfind(prefix, 0) != 0 || !IsOwnFolder(entry.path(), info))
            continue;
        const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str() + prefix.size()));
        const auto changed = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
        if (pid != ::getpid() && ProcessHasEnded(pid) && now - changed > kKeptAfterExit)
            fs::remove_all(entry.path(), error);
    }
}

// The folder this process made for each prefix, kept when the process ends.
class ProcessFolders {
public:
    std::wstring Get(const std::string& prefix)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const fs::path temp(WideToFileName(GetTempPath()));
        const auto made = m_folders.find(prefix);
        if (made != m_folders.end() && made->second.parent_path() == (temp / prefix).parent_path() &&
            IsOwnFolder(made->second))
            return FileNameToWide(made->second.string());
        RemoveStaleFolders(temp, prefix);
        std::string pattern = (temp / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return {};
        m_folders[prefix] = fs::path(pattern);
        return FileNameToWide(pattern);
    }

private:
    std::mutex m_mutex;
    std::map<std::string, fs::path> m_folders;
};

} // namespace

std::wstring ProcessTempFolder(const std::string& prefix)
{
    static ProcessFolders folders;
    return folders.Get(prefix);
}

} // namespace QV::Platform
